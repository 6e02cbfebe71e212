// Generated from the pet store description (openapi.yaml): the operations of the tag "store",
// Orders and inventory. Each returns at once; its result arrives from the event loop through its
// signal and the caller's callable.
#pragma once

#include "PetStoreApiBase.h"
#include "models/ApiResponse.h"
#include "models/Order.h"
#include "models/OrderFilter.h"

#include <VessaOpenApiCommon/VOAICall.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>

#include <cstdint>
#include <optional>

namespace PetStore {

class StoreApi : public PetStoreApiBase {
public:
    explicit StoreApi(VObject* parent = nullptr);

    using GetInventoryResult = VessaOpenApiCommon::VOAIResult<VMap<VString, int>, ApiResponse>;
    using PlaceOrderResult = VessaOpenApiCommon::VOAIResult<Order, ApiResponse>;
    using GetOrderByIdResult = VessaOpenApiCommon::VOAIResult<Order, ApiResponse>;
    using DeleteOrderResult = VessaOpenApiCommon::VOAIResult<VessaOpenApiCommon::VOAINoContent, ApiResponse>;
    using SearchOrdersResult = VessaOpenApiCommon::VOAIResult<VList<Order>, ApiResponse>;

    // Pet counts by status.
    VessaOpenApiCommon::VOAICall
    getInventory(const VObject* context = nullptr,
                 VessaOpenApiCommon::VOAICallback<GetInventoryResult> callback = {});
    // Place an order for a pet.
    VessaOpenApiCommon::VOAICall placeOrder(const Order& body, const VObject* context = nullptr,
                                            VessaOpenApiCommon::VOAICallback<PlaceOrderResult> callback = {});
    // Find an order by id.
    VessaOpenApiCommon::VOAICall
    getOrderById(std::int64_t orderId, const VObject* context = nullptr,
                 VessaOpenApiCommon::VOAICallback<GetOrderByIdResult> callback = {});
    // Delete an order.
    VessaOpenApiCommon::VOAICall
    deleteOrder(std::int64_t orderId, const VObject* context = nullptr,
                VessaOpenApiCommon::VOAICallback<DeleteOrderResult> callback = {});
    // Search the orders of a session.
    VessaOpenApiCommon::VOAICall
    searchOrders(const VString& session, const std::optional<OrderFilter>& filter = {},
                 const VObject* context = nullptr,
                 VessaOpenApiCommon::VOAICallback<SearchOrdersResult> callback = {});

    VSignal<GetInventoryResult> getInventoryFinished;
    VSignal<PlaceOrderResult> placeOrderFinished;
    VSignal<GetOrderByIdResult> getOrderByIdFinished;
    VSignal<DeleteOrderResult> deleteOrderFinished;
    VSignal<SearchOrdersResult> searchOrdersFinished;
};

} // namespace PetStore
