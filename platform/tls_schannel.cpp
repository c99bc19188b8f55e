// TLS for the Windows programs: Schannel through SSPI, part of the system.
// The certificate is checked here (manual validation) against the system's
// trusted roots, so that the reason of a failure can be named.
#define SECURITY_WIN32
#define SCHANNEL_USE_BLACKLISTS  // SCH_CREDENTIALS, the only way to offer TLS 1.3
#include <winsock2.h>
#include <windows.h>
#include <subauth.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace vemtrix::platform {

struct TlsConnection::State {
  TcpConnection tcp;
  CredHandle credentials{};
  CtxtHandle context{};
  bool haveCredentials = false;
  bool haveContext = false;
  SecPkgContext_StreamSizes sizes{};
  std::string serverName;
  std::string incoming;  // received records not yet decrypted
  std::string plain;     // decrypted text not yet handed out
  bool closed = false;   // the server ended the channel
  // The last record decrypted to nothing (SEC_E_OK without data): how
  // Schannel (Wine's among them) may report the close notice.
  bool emptyRecord = false;

  ~State() {
    if (haveContext) DeleteSecurityContext(&context);
    if (haveCredentials) FreeCredentialsHandle(&credentials);
  }
};

namespace {

ReceiveEnd ReceiveMore(TcpConnection& tcp, std::string& into, const WaitLimit& limit) {
  char buffer[16384];
  ReceiveEnd end = ReceiveEnd::Failed;
  const int got = tcp.Receive(buffer, sizeof buffer, &end, limit);
  if (got > 0) into.append(buffer, static_cast<std::size_t>(got));
  return end;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
  return wide;
}

TlsCheck CheckCertificate(TlsConnection::State& state, const std::string& serverName) {
  PCCERT_CONTEXT certificate = nullptr;
  if (QueryContextAttributesA(&state.context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
      certificate == nullptr) {
    return TlsCheck::NotTrusted;
  }
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH), const_cast<LPSTR>(szOID_SERVER_GATED_CRYPTO),
                    const_cast<LPSTR>(szOID_SGC_NETSCAPE)};
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chainPara.RequestedUsage.Usage.cUsageIdentifier = 3;
  chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  TlsCheck check = TlsCheck::NotTrusted;
  if (CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                              &chain)) {
    std::wstring name = Wide(serverName);
    HTTPSPolicyCallbackData https{};
    https.cbStruct = sizeof https;
    https.dwAuthType = AUTHTYPE_SERVER;
    https.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &https;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    // A chain that does not end in a trusted root is refused here whatever
    // the policy says (not every implementation of the policy checks it).
    constexpr DWORD kUntrusted = CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT |
                                 CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_CYCLIC | CERT_TRUST_IS_REVOKED;
    const DWORD trust = chain->TrustStatus.dwErrorStatus;
    if ((trust & kUntrusted) == 0 &&
        CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
      switch (static_cast<HRESULT>(status.dwError)) {
        case 0: check = (trust & CERT_TRUST_IS_NOT_TIME_VALID) != 0 ? TlsCheck::Expired : TlsCheck::Ok; break;
        case CERT_E_EXPIRED: check = TlsCheck::Expired; break;
        case CERT_E_CN_NO_MATCH: check = TlsCheck::OtherHost; break;
        default: check = TlsCheck::NotTrusted; break;
      }
    }
    CertFreeCertificateChain(chain);
  }
  CertFreeCertificateContext(certificate);
  return check;
}

// Credentials that offer TLS 1.3 and 1.2 (SCH_CREDENTIALS); where the system
// does not take those (older Windows, Wine), TLS 1.2 alone.
bool AcquireCredentials(TlsConnection::State& state) {
  constexpr DWORD kFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  TLS_PARAMETERS parameters{};
  parameters.grbitDisabledProtocols = ~static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT);
  SCH_CREDENTIALS current{};
  current.dwVersion = SCH_CREDENTIALS_VERSION;
  current.dwFlags = kFlags;
  current.cTlsParameters = 1;
  current.pTlsParameters = &parameters;
  SCHANNEL_CRED older{};
  older.dwVersion = SCHANNEL_CRED_VERSION;
  older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  older.dwFlags = kFlags;
  for (void* wanted : {static_cast<void*>(&current), static_cast<void*>(&older)}) {
    if (AcquireCredentialsHandleA(nullptr, const_cast<LPSTR>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, wanted,
                                  nullptr, nullptr, &state.credentials, nullptr) == SEC_E_OK) {
      state.haveCredentials = true;
      return true;
    }
  }
  return false;
}

// Runs handshake messages until the channel is set up: from the start
// (first), or, when the server asks for a new handshake, from what it sent
// (in). Data when done; else how the wait for the server ended, or Broken.
ReceiveEnd Negotiate(TlsConnection::State& state, bool first, std::string in, const WaitLimit& limit) {
  const DWORD wantedFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                            ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
  bool needMore = false;
  for (;; first = false) {
    if (needMore) {
      const ReceiveEnd end = ReceiveMore(state.tcp, in, limit);
      if (end == ReceiveEnd::Silence || end == ReceiveEnd::Deadline || end == ReceiveEnd::Stopped) return end;
      if (end != ReceiveEnd::Data) return ReceiveEnd::Broken;
    }
    SecBuffer inBuffers[2] = {{static_cast<unsigned long>(in.size()), SECBUFFER_TOKEN, in.data()},
                              {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, inBuffers};
    SecBuffer outBuffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, outBuffers};
    unsigned long gotFlags = 0;
    const SECURITY_STATUS status = InitializeSecurityContextA(
        &state.credentials, first ? nullptr : &state.context, state.serverName.data(), wantedFlags, 0, 0,
        first ? nullptr : &inDesc, 0, first ? &state.context : nullptr, &outDesc, &gotFlags, nullptr);
    if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) state.haveContext = true;
    if (outBuffers[0].pvBuffer != nullptr) {
      const bool sent = outBuffers[0].cbBuffer == 0 ||
                        state.tcp.Send(std::string_view(static_cast<const char*>(outBuffers[0].pvBuffer),
                                                        outBuffers[0].cbBuffer));
      FreeContextBuffer(outBuffers[0].pvBuffer);
      if (!sent) return ReceiveEnd::Broken;
    }
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      needMore = true;
      continue;
    }
    // What the call did not consume starts the next message.
    std::string extra;
    if (!first && inBuffers[1].BufferType == SECBUFFER_EXTRA && inBuffers[1].cbBuffer <= in.size()) {
      extra = in.substr(in.size() - inBuffers[1].cbBuffer);
    }
    if (status == SEC_E_OK) {
      state.incoming = std::move(extra);
      return QueryContextAttributesA(&state.context, SECPKG_ATTR_STREAM_SIZES, &state.sizes) == SEC_E_OK
                 ? ReceiveEnd::Data
                 : ReceiveEnd::Broken;
    }
    if (status != SEC_I_CONTINUE_NEEDED) return ReceiveEnd::Broken;
    in = std::move(extra);
    needMore = in.empty();
  }
}

}  // namespace

TlsConnection::~TlsConnection() { Close(); }

TlsCheck TlsConnection::Start(TcpConnection&& connection, const std::string& serverName, const WaitLimit& limit) {
  Close();
  auto state = std::make_unique<State>();
  state->tcp = std::move(connection);
  state->serverName = serverName;
  if (!state->tcp.IsOpen() || !AcquireCredentials(*state)) return TlsCheck::HandshakeFailed;
  if (Negotiate(*state, true, std::string(), limit) != ReceiveEnd::Data) return TlsCheck::HandshakeFailed;
  const TlsCheck check = CheckCertificate(*state, serverName);
  if (check != TlsCheck::Ok) return check;
  state_ = state.release();
  return TlsCheck::Ok;
}

bool TlsConnection::Send(std::string_view data) {
  if (state_ == nullptr) return false;
  const SecPkgContext_StreamSizes& sizes = state_->sizes;
  std::string record;
  while (!data.empty()) {
    const std::size_t piece = data.size() < sizes.cbMaximumMessage ? data.size() : sizes.cbMaximumMessage;
    record.assign(sizes.cbHeader + piece + sizes.cbTrailer, '\0');
    std::memcpy(record.data() + sizes.cbHeader, data.data(), piece);
    SecBuffer buffers[4] = {
        {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
        {static_cast<unsigned long>(piece), SECBUFFER_DATA, record.data() + sizes.cbHeader},
        {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes.cbHeader + piece},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&state_->context, 0, &desc, 0) != SEC_E_OK) return false;
    const std::size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    if (!state_->tcp.Send(std::string_view(record.data(), length))) return false;
    data.remove_prefix(piece);
  }
  return true;
}

int TlsConnection::Receive(char* buffer, int size, ReceiveEnd* end, const WaitLimit& limit) {
  ReceiveEnd unused;
  ReceiveEnd& why = end != nullptr ? *end : unused;
  why = ReceiveEnd::Failed;
  if (state_ == nullptr || size <= 0) return -1;
  State& state = *state_;
  for (;;) {
    if (!state.plain.empty()) {
      const std::size_t count = state.plain.size() < static_cast<std::size_t>(size) ? state.plain.size()
                                                                                      : static_cast<std::size_t>(size);
      std::memcpy(buffer, state.plain.data(), count);
      state.plain.erase(0, count);
      why = ReceiveEnd::Data;
      return static_cast<int>(count);
    }
    if (state.closed) {
      why = ReceiveEnd::Closed;
      return 0;
    }
    if (!state.incoming.empty()) {
      SecBuffer buffers[4] = {{static_cast<unsigned long>(state.incoming.size()), SECBUFFER_DATA,
                               state.incoming.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = DecryptMessage(&state.context, &desc, 0, nullptr);
      if (status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED || status == SEC_I_RENEGOTIATE) {
        std::string extra;
        const std::size_t before = state.plain.size();
        for (const SecBuffer& b : buffers) {
          if (b.BufferType == SECBUFFER_DATA && b.pvBuffer != nullptr) {
            state.plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
          } else if (b.BufferType == SECBUFFER_EXTRA && b.pvBuffer != nullptr) {
            extra.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
          }
        }
        const bool consumed = extra.size() < state.incoming.size();
        state.incoming = std::move(extra);
        state.emptyRecord = status == SEC_E_OK && state.plain.size() == before;
        if (status == SEC_I_CONTEXT_EXPIRED) state.closed = true;  // close_notify
        // Nothing decrypted and nothing taken: the channel has ended.
        if (state.emptyRecord && !consumed) state.closed = true;
        if (status == SEC_I_RENEGOTIATE) {
          // The server asks for a new handshake (over TLS 1.3: sends a ticket
          // or a new key): go through it with what it sent, check the
          // certificate again, then read on. A handshake left halfway (Wine's
          // Schannel cannot start one without a record from the server) is a
          // broken channel, whatever came before it.
          std::string sent = std::move(state.incoming);
          state.incoming.clear();
          why = Negotiate(state, false, std::move(sent), limit);
          if (why == ReceiveEnd::Deadline || why == ReceiveEnd::Stopped) return 0;
          if (why != ReceiveEnd::Data || CheckCertificate(state, state.serverName) != TlsCheck::Ok) {
            why = ReceiveEnd::Broken;
            return -1;
          }
        }
        continue;
      }
      if (status != SEC_E_INCOMPLETE_MESSAGE) {
        why = ReceiveEnd::Broken;  // a record that fails its check, an alert, a protocol error
        return -1;
      }
    }
    char raw[16384];
    const int got = state.tcp.Receive(raw, sizeof raw, &why, limit);
    if (got > 0) {
      state.incoming.append(raw, static_cast<std::size_t>(got));
      continue;
    }
    if (why == ReceiveEnd::Closed || why == ReceiveEnd::Failed) {
      // The connection ended under the channel: right after a record that
      // decrypted to nothing, that record was the close notice; otherwise
      // the channel was cut.
      why = state.emptyRecord && state.incoming.empty() ? ReceiveEnd::Closed : ReceiveEnd::Cut;
      if (why == ReceiveEnd::Closed) state.closed = true;
    }
    return 0;
  }
}

void TlsConnection::Close() {
  delete state_;
  state_ = nullptr;
}

}  // namespace vemtrix::platform
