#include "StoreApi.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

namespace {
const char* const kOperations[] = {"getInventory", "placeOrder", "getOrderById", "deleteOrder",
                                   "searchOrders"};

bool decodeOrder(const VByteArray& body, const PetStoreApiBase::Files&, Order& order) {
    return PetStoreApiBase::decodeJsonBody(body, order);
}

VString orderPath(std::int64_t orderId) {
    return VString("/store/order/{orderId}")
        .replace("{orderId}",
                 PetStoreApiBase::serializeParameter("simple", "orderId", toJsonValue(orderId), false));
}
} // namespace

StoreApi::StoreApi(VObject* parent) : PetStoreApiBase(parent) {
    for (const char* operation : kOperations)
        setServersForOperation(operation, defaultServers());
}

void StoreApi::getInventory(const VObject* context, Callback<VMap<VString, int>> callback) {
    setBaseServerUrl("getInventory");
    VOAIHttpRequestInput input("/store/inventory", "GET");
    if (const auto key = apiKey("api_key"))
        input.headers().append("api_key", *key);
    input.headers().append("Accept", "application/json");
    send<VMap<VString, int>>(input, getInventoryFinished, context, std::move(callback),
                             [](const VByteArray& body, const Files&, VMap<VString, int>& counts) {
                                 return decodeJsonBody(body, counts);
                             });
}

void StoreApi::placeOrder(const Order& order, const VObject* context, Callback<Order> callback) {
    setBaseServerUrl("placeOrder");
    VOAIHttpRequestInput input("/store/order", "POST");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Content-Type", "application/json");
    input.headers().append("Accept", "application/json");
    input.setRequestBody(order.asJson().toUtf8());
    send<Order>(input, placeOrderFinished, context, std::move(callback), decodeOrder);
}

void StoreApi::getOrderById(std::int64_t orderId, const VObject* context, Callback<Order> callback) {
    setBaseServerUrl("getOrderById");
    VOAIHttpRequestInput input(orderPath(orderId), "GET");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Accept", "application/json");
    send<Order>(input, getOrderByIdFinished, context, std::move(callback), decodeOrder);
}

void StoreApi::deleteOrder(std::int64_t orderId, const VObject* context, Callback<NoContent> callback) {
    setBaseServerUrl("deleteOrder");
    VOAIHttpRequestInput input(orderPath(orderId), "DELETE");
    input.headers().append("Authorization", bearerAuthorization());
    send<NoContent>(input, deleteOrderFinished, context, std::move(callback),
                    [](const VByteArray&, const Files&, NoContent&) { return true; });
}

void StoreApi::searchOrders(const OrderFilter& filter, const VString& session, const VObject* context,
                            Callback<VList<Order>> callback) {
    setBaseServerUrl("searchOrders");
    VString path("/store/orders");
    if (filter.isSet())
        path += "?" + serializeParameter("deepObject", "filter", toJsonValue(filter), true);
    VOAIHttpRequestInput input(path, "GET");
    input.headers().append("Authorization", basicAuthorization());
    input.headers().append("Accept", "application/json");
    input.headers().append("Cookie", serializeParameter("form", "session", toJsonValue(session), true));
    send<VList<Order>>(input, searchOrdersFinished, context, std::move(callback),
                       [](const VByteArray& body, const Files&, VList<Order>& orders) {
                           return decodeJsonBody(body, orders);
                       });
}

} // namespace PetStore
