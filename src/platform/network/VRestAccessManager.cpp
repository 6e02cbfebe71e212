/*
 * Forwards REST calls to the network access manager given at construction and returns whatever
 * reply that manager produces. Every request method works alike: it reads m_manager into a local,
 * tests it, and passes its arguments on unchanged. Without a manager the result is a null pointer,
 * not a reply that carries an error, so callers must test it before use.
 */
#include <VessaNetwork/VRestAccessManager.h>

const VMetaObject VRestAccessManager::staticMetaObject{
    "VRestAccessManager", &VObject::staticMetaObject, {}, &VRestAccessManager::staticMetaCall};
// The meta-object above takes this function's address, so it has to exist although there is
// nothing to dispatch.
void VRestAccessManager::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}
V_OBJECT_IMPLEMENT(VRestAccessManager, VObject)

VRestAccessManager::VRestAccessManager(VNetworkAccessManager* manager, VObject* parent)
    : VObject(parent), m_manager(manager) {}

VRestAccessManager::~VRestAccessManager() = default;

// Null under the same condition that makes the request methods return null.
VNetworkAccessManager* VRestAccessManager::networkAccessManager() const {
    return m_manager.data();
}

VNetworkReply* VRestAccessManager::get(const VNetworkRequest& request) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->get(request) : nullptr;
}

VNetworkReply* VRestAccessManager::head(const VNetworkRequest& request) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->head(request) : nullptr;
}

VNetworkReply* VRestAccessManager::deleteResource(const VNetworkRequest& request) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->deleteResource(request) : nullptr;
}

// The body goes on as given, and no header is added at this level.
VNetworkReply* VRestAccessManager::post(const VNetworkRequest& request, const VByteArray& body) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->post(request, body) : nullptr;
}

VNetworkReply* VRestAccessManager::put(const VNetworkRequest& request, const VByteArray& body) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->put(request, body) : nullptr;
}

// With no manager, multiPart is left untouched: it is neither sent nor deleted here.
VNetworkReply* VRestAccessManager::post(const VNetworkRequest& request, VHttpMultiPart* multiPart) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->post(request, multiPart) : nullptr;
}

VNetworkReply* VRestAccessManager::put(const VNetworkRequest& request, VHttpMultiPart* multiPart) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->put(request, multiPart) : nullptr;
}

// The verb is neither checked nor changed in case before it is passed on.
VNetworkReply* VRestAccessManager::sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb,
                                                     const VByteArray& body) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->sendCustomRequest(request, verb, body) : nullptr;
}

VNetworkReply* VRestAccessManager::sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb,
                                                     VHttpMultiPart* multiPart) {
    VNetworkAccessManager* m = m_manager.data();
    return m ? m->sendCustomRequest(request, verb, multiPart) : nullptr;
}
