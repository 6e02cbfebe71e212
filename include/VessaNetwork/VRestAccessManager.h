// VRestAccessManager: the REST-shaped front of a VNetworkAccessManager, one operation per verb,
// each starting the exchange and returning its reply at once (generated clients call these).
// Thread-safety: used in the thread of its network access manager.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>

class VHttpMultiPart;

// The manager is not owned (make it a child of the same parent, or of this object, to tie the
// lifetimes). Every operation returns null, and sends nothing, once the manager is gone or when
// it was null.
class VESSA_EXPORT VRestAccessManager : public VObject {
    V_OBJECT
public:
    explicit VRestAccessManager(VNetworkAccessManager* manager, VObject* parent = nullptr);
    ~VRestAccessManager() override;

    VNetworkAccessManager* networkAccessManager() const;

    VNetworkReply* get(const VNetworkRequest& request);
    VNetworkReply* head(const VNetworkRequest& request);
    VNetworkReply* deleteResource(const VNetworkRequest& request);
    VNetworkReply* post(const VNetworkRequest& request, const VByteArray& body);
    VNetworkReply* put(const VNetworkRequest& request, const VByteArray& body);
    // The multipart body must outlive the reply's transfer (make the reply its parent).
    VNetworkReply* post(const VNetworkRequest& request, VHttpMultiPart* multiPart);
    VNetworkReply* put(const VNetworkRequest& request, VHttpMultiPart* multiPart);
    VNetworkReply* sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb,
                                     const VByteArray& body = VByteArray());
    VNetworkReply* sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb,
                                     VHttpMultiPart* multiPart);

private:
    VPointer<VNetworkAccessManager> m_manager;
};
