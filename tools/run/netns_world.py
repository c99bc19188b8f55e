"""Inside a private network and mount namespace: the simulated sites by their
real host names (the namespace's /etc/hosts points them at 127.0.0.1), on
port 80 and, when asked, on 443 with a certificate of a CA made for the run
and trusted inside the namespace only.

Wine's crypt32 takes its trusted roots from /etc/ssl/certs/ca-certificates.crt,
so a bundle holding the run's CA is bind-mounted there.
"""
import os
import subprocess
import sys
import tempfile


SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def trust_only_here(folder, ca):
    """The system's bundle plus the test CA, mounted over the system's bundle
    in this (private) mount namespace."""
    bundle = os.path.join(folder, "bundle.crt")
    with open(bundle, "wb") as out:
        if os.path.exists(SYSTEM_BUNDLE):
            with open(SYSTEM_BUNDLE, "rb") as f:
                out.write(f.read())
        with open(ca, "rb") as f:
            out.write(b"\n" + f.read())
    if not os.path.exists(SYSTEM_BUNDLE):
        os.makedirs(os.path.dirname(SYSTEM_BUNDLE), exist_ok=True)
        open(SYSTEM_BUNDLE, "w").close()
    subprocess.run(["mount", "--bind", bundle, SYSTEM_BUNDLE], check=True)


def start_site_world(sim, host_names, https_only, world=(), tls_too=False, sim_args=(), quiet=False):
    """Inside the namespace: points host_names at 127.0.0.1 and starts the
    simulator on port 80 with its world arguments world ("--world", "2026";
    the names of the sites gone from that world are left out, so they do not
    resolve) and sim_args (and, https_only or tls_too, on 443
    with a test CA trusted here only; https_only also answers every plain
    request with a 301 to https; quiet: its error output goes nowhere).
    Returns the hosts file, the TLS folder and
    the simulator."""
    gone = subprocess.run([sys.executable, sim, "--gone-domains"] + list(world), check=True,
                          stdout=subprocess.PIPE).stdout.decode().strip().split(",") if world else []
    host_names = [h for h in host_names if not any(h == d or h.endswith("." + d) for d in gone if d)]
    hosts = tempfile.NamedTemporaryFile("w", delete=False)
    # One name a line: a catalog's hundreds of city hosts on one line would
    # be more than a resolver's line buffer takes.
    hosts.write("127.0.0.1 localhost\n" + "".join("127.0.0.1 %s\n" % name for name in host_names))
    hosts.close()
    subprocess.run(["mount", "--bind", hosts.name, "/etc/hosts"], check=True)

    args = [sys.executable, sim, "--port", "80"] + list(world) + list(sim_args)
    tls = tempfile.TemporaryDirectory()
    secure = https_only or tls_too
    if secure:
        sys.path.insert(0, os.path.dirname(os.path.abspath(sim)))
        import tls_ca
        ca, cert, key = tls_ca.make_site_world(tls.name)
        trust_only_here(tls.name, ca)
        args += ["--tls-port", "443", "--tls-cert", cert, "--tls-key", key] + (["--https-only"] if https_only else [])
    server = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL if quiet else None)
    line = server.stdout.readline().decode()
    if not line.startswith("sitesim listening on 80"):
        sys.exit("the site simulator could not listen on port 80: " + line)
    if secure and not server.stdout.readline().decode().startswith("sitesim listening for TLS on 443"):
        sys.exit("the site simulator could not listen on port 443")
    return hosts, tls, server
