// VSslConfiguration: the TLS settings of a request (peer verification, trusted CAs, client
// certificate and key, minimum protocol version). Defaults verify the peer and its host name.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

// Files are paths on the local file system; PEM members hold the PEM text itself. Empty means
// "not set": without a CA of its own a request trusts the system's store.
class VESSA_EXPORT VSslConfiguration {
public:
    enum Protocol { Any, TlsV1_2, TlsV1_3 };

    VSslConfiguration() = default;
    // The configuration a default-constructed request carries.
    static VSslConfiguration defaultConfiguration() { return VSslConfiguration(); }

    // Turning these off makes the connection open to interception; meant for tests and
    // development servers only.
    bool peerVerify() const { return m_peerVerify; }
    void setPeerVerify(bool verify) { m_peerVerify = verify; }
    bool verifyHostName() const { return m_verifyHostName; }
    void setVerifyHostName(bool verify) { m_verifyHostName = verify; }

    VString caCertificatesFile() const { return m_caCertificatesFile; }
    void setCaCertificatesFile(const VString& path) { m_caCertificatesFile = path; }
    VByteArray caCertificatesPem() const { return m_caCertificatesPem; }
    void setCaCertificatesPem(const VByteArray& pem) { m_caCertificatesPem = pem; }

    VString localCertificateFile() const { return m_localCertificateFile; }
    void setLocalCertificateFile(const VString& path) { m_localCertificateFile = path; }
    VByteArray localCertificatePem() const { return m_localCertificatePem; }
    void setLocalCertificatePem(const VByteArray& pem) { m_localCertificatePem = pem; }

    VString privateKeyFile() const { return m_privateKeyFile; }
    void setPrivateKeyFile(const VString& path) { m_privateKeyFile = path; }
    VByteArray privateKeyPem() const { return m_privateKeyPem; }
    void setPrivateKeyPem(const VByteArray& pem) { m_privateKeyPem = pem; }
    // Pass phrase of an encrypted private key; never logged.
    VByteArray privateKeyPassword() const { return m_privateKeyPassword; }
    void setPrivateKeyPassword(const VByteArray& password) { m_privateKeyPassword = password; }

    Protocol minimumProtocol() const { return m_minimumProtocol; }
    void setMinimumProtocol(Protocol protocol) { m_minimumProtocol = protocol; }

    friend bool operator==(const VSslConfiguration& a, const VSslConfiguration& b) = default;

private:
    VString m_caCertificatesFile;
    VByteArray m_caCertificatesPem;
    VString m_localCertificateFile;
    VByteArray m_localCertificatePem;
    VString m_privateKeyFile;
    VByteArray m_privateKeyPem;
    VByteArray m_privateKeyPassword;
    Protocol m_minimumProtocol = Any;
    bool m_peerVerify = true;
    bool m_verifyHostName = true;
};
