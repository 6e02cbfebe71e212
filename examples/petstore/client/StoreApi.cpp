// Generated from the pet store description (openapi.yaml): the operations of the tag "store".
#include "StoreApi.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

// Sends the store's order and inventory requests and delivers their typed results. Each operation
// fills a local VOAIOperation and hands it to send together with its response table, its finished
// signal, and the caller's context and callback. The constructor registers the default servers
// under the names that the operations later pass to VOAIOperation, so the two sets of names must
// stay equal.
StoreApi::StoreApi(VObject* parent) : PetStoreApiBase(parent) {
    for (const char* operation :
         {"getInventory", "placeOrder", "getOrderById", "deleteOrder", "searchOrders"})
        setServersForOperation(operation, defaultServers());
}

VOAICall StoreApi::getInventory(const VObject* context, VOAICallback<GetInventoryResult> callback) {
    VOAIOperation op(*this, "getInventory", "GET", "/store/inventory");
    op.authorize({{Security::api_key}});
    op.setAccept("application/json");
    // No error status is listed by itself, so a 404 or a 500 falls to the "default" row and is
    // read as an ApiResponse.
    static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::Json},
                                                     {"default", VOAIBodyFormat::Json}};
    return op.send(responses, getInventoryFinished, context, std::move(callback));
}

VOAICall StoreApi::placeOrder(const Order& body, const VObject* context,
                              VOAICallback<PlaceOrderResult> callback) {
    VOAIOperation op(*this, "placeOrder", "POST", "/store/order");
    op.authorize({{Security::bearerAuth}});
    // The order is turned into JSON through Order::asJsonObject's member names, so renaming a key
    // there changes this request.
    op.setJsonBody(toJsonValue(body));
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"400", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, placeOrderFinished, context, std::move(callback));
}

VOAICall StoreApi::getOrderById(std::int64_t orderId, const VObject* context,
                                VOAICallback<GetOrderByIdResult> callback) {
    VOAIOperation op(*this, "getOrderById", "GET", "/store/order/{orderId}");
    op.setPathParameter("orderId", toJsonValue(orderId), VOAIParameterStyle::Simple, false);
    op.authorize({{Security::bearerAuth}});
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, getOrderByIdFinished, context, std::move(callback));
}

VOAICall StoreApi::deleteOrder(std::int64_t orderId, const VObject* context,
                               VOAICallback<DeleteOrderResult> callback) {
    VOAIOperation op(*this, "deleteOrder", "DELETE", "/store/order/{orderId}");
    op.setPathParameter("orderId", toJsonValue(orderId), VOAIParameterStyle::Simple, false);
    op.authorize({{Security::bearerAuth}});
    op.setAccept("application/json");
    // A successful delete has no body, hence the row without a format and the VOAINoContent
    // result; failures are still read as JSON.
    static constexpr VOAIResponseCase responses[] = {
        {"204"}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, deleteOrderFinished, context, std::move(callback));
}

VOAICall StoreApi::searchOrders(const VString& session, const std::optional<OrderFilter>& filter,
                                const VObject* context, VOAICallback<SearchOrdersResult> callback) {
    VOAIOperation op(*this, "searchOrders", "GET", "/store/orders");
    // OpenAPI's deepObject style spreads the filter's members over bracketed keys: status placed
    // and petId 7 give filter[status]=placed&filter[petId]=7. The names in brackets come from
    // OrderFilter's JSON keys.
    op.addQueryParameter("filter", toJsonValue(filter), VOAIParameterStyle::DeepObject, true);
    // The session travels as a cookie, apart from the basic credentials set next, and is a
    // required argument, while the filter may be left out.
    op.addCookieParameter("session", toJsonValue(session), true);
    op.authorize({{Security::basicAuth}});
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::Json},
                                                     {"default", VOAIBodyFormat::Json}};
    return op.send(responses, searchOrdersFinished, context, std::move(callback));
}

} // namespace PetStore
