// VSslConfiguration: the TLS settings of a request (peer verification, trusted CAs, client
// certificate and key, minimum protocol version). Defaults verify the peer and its host name.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <memory>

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
    bool peerVerify() const { return data().peerVerify; }
    void setPeerVerify(bool verify) { mutableData().peerVerify = verify; }
    bool verifyHostName() const { return data().verifyHostName; }
    void setVerifyHostName(bool verify) { mutableData().verifyHostName = verify; }

    VString caCertificatesFile() const { return data().caCertificatesFile; }
    void setCaCertificatesFile(const VString& path) { mutableData().caCertificatesFile = path; }
    VByteArray caCertificatesPem() const { return data().caCertificatesPem; }
    void setCaCertificatesPem(const VByteArray& pem) { mutableData().caCertificatesPem = pem; }

    VString localCertificateFile() const { return data().localCertificateFile; }
    void setLocalCertificateFile(const VString& path) { mutableData().localCertificateFile = path; }
    VByteArray localCertificatePem() const { return data().localCertificatePem; }
    void setLocalCertificatePem(const VByteArray& pem) { mutableData().localCertificatePem = pem; }

    VString privateKeyFile() const { return data().privateKeyFile; }
    void setPrivateKeyFile(const VString& path) { mutableData().privateKeyFile = path; }
    VByteArray privateKeyPem() const { return data().privateKeyPem; }
    void setPrivateKeyPem(const VByteArray& pem) { mutableData().privateKeyPem = pem; }
    // Pass phrase of an encrypted private key; never logged.
    VByteArray privateKeyPassword() const { return data().privateKeyPassword; }
    void setPrivateKeyPassword(const VByteArray& password) { mutableData().privateKeyPassword = password; }

    Protocol minimumProtocol() const { return data().minimumProtocol; }
    void setMinimumProtocol(Protocol protocol) { mutableData().minimumProtocol = protocol; }

    friend bool operator==(const VSslConfiguration& a, const VSslConfiguration& b) {
        return a.d == b.d || a.data() == b.data();
    }

private:
    // Copies share one record (every request carries a copy) and a change copies it first; a
    // moved-from configuration reads as a default one.
    struct Data {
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
    static const Data& emptyData();
    const Data& data() const { return d ? *d : emptyData(); }
    Data& mutableData();

    std::shared_ptr<Data> d;
};
