// VSslConfiguration: the TLS settings of a request (peer verification, trusted CAs, client
// certificate and key, minimum protocol version). Defaults verify the peer and its host name.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VSharedRecord.h>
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
    bool peerVerify() const { return d.read().peerVerify; }
    void setPeerVerify(bool verify) { d.write().peerVerify = verify; }
    bool verifyHostName() const { return d.read().verifyHostName; }
    void setVerifyHostName(bool verify) { d.write().verifyHostName = verify; }

    VString caCertificatesFile() const { return d.read().caCertificatesFile; }
    void setCaCertificatesFile(const VString& path) { d.write().caCertificatesFile = path; }
    VByteArray caCertificatesPem() const { return d.read().caCertificatesPem; }
    void setCaCertificatesPem(const VByteArray& pem) { d.write().caCertificatesPem = pem; }

    VString localCertificateFile() const { return d.read().localCertificateFile; }
    void setLocalCertificateFile(const VString& path) { d.write().localCertificateFile = path; }
    VByteArray localCertificatePem() const { return d.read().localCertificatePem; }
    void setLocalCertificatePem(const VByteArray& pem) { d.write().localCertificatePem = pem; }

    VString privateKeyFile() const { return d.read().privateKeyFile; }
    void setPrivateKeyFile(const VString& path) { d.write().privateKeyFile = path; }
    VByteArray privateKeyPem() const { return d.read().privateKeyPem; }
    void setPrivateKeyPem(const VByteArray& pem) { d.write().privateKeyPem = pem; }
    // Pass phrase of an encrypted private key; never logged.
    VByteArray privateKeyPassword() const { return d.read().privateKeyPassword; }
    void setPrivateKeyPassword(const VByteArray& password) { d.write().privateKeyPassword = password; }

    Protocol minimumProtocol() const { return d.read().minimumProtocol; }
    void setMinimumProtocol(Protocol protocol) { d.write().minimumProtocol = protocol; }

    friend bool operator==(const VSslConfiguration& a, const VSslConfiguration& b) = default;

private:
    // Shared between copies: every request carries one.
    struct Data : VSharedData {
        VString caCertificatesFile;
        VByteArray caCertificatesPem;
        VString localCertificateFile;
        VByteArray localCertificatePem;
        VString privateKeyFile;
        VByteArray privateKeyPem;
        VByteArray privateKeyPassword;
        Protocol minimumProtocol = Any;
        bool peerVerify = true;
        bool verifyHostName = true;
        friend bool operator==(const Data& a, const Data& b) = default;
    };
    VSharedRecord<Data> d;
};
