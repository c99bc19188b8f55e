#!/usr/bin/env python3
"""A real SMTP server for the mail alert tests (Debian's python3-aiosmtpd):
STARTTLS (or TLS from the start) with the given certificate, AUTH that takes
one user and password (and no mail without it), and each mail it receives written to a JSON file of
its own in a folder. Prints "ready" once it listens; runs until killed.

    mail_server.py starttls|tls PORT CERT KEY FOLDER USER PASSWORD
"""
import json
import os
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

mode, port, cert, key, folder, user, password = sys.argv[1:8]
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        name = os.path.join(folder, "%03d.json" % len(os.listdir(folder)))
        with open(name + ".tmp", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "data": envelope.original_content.decode("utf-8", "replace"),
                       "tls": session.ssl is not None}, f)
        os.rename(name + ".tmp", name)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == user.encode() and auth_data.password == password.encode()
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


# A mail is taken only after a login.
options = dict(hostname="127.0.0.1", port=int(port), authenticator=authenticate, auth_required=True)
if mode == "tls":
    # The whole connection is TLS (the server's own check of it knows STARTTLS only).
    controller = Controller(Handler(), ssl_context=context, auth_require_tls=False, **options)
else:
    controller = Controller(Handler(), tls_context=context, require_starttls=True, auth_require_tls=True, **options)
controller.start()
print("ready", flush=True)
threading.Event().wait()
