// Generated from the "store" tag of the pet store description.
#pragma once

#include "PetStoreApiBase.h"
#include "models/Order.h"
#include "models/OrderFilter.h"

namespace PetStore {

class StoreApi : public PetStoreApiBase {
public:
    explicit StoreApi(VObject* parent = nullptr);

    template <typename T> using Callback = std::function<void(const ApiResult<T>&)>;

    void getInventory(const VObject* context = nullptr, Callback<VMap<VString, int>> callback = {});
    void placeOrder(const Order& order, const VObject* context = nullptr, Callback<Order> callback = {});
    void getOrderById(std::int64_t orderId, const VObject* context = nullptr, Callback<Order> callback = {});
    void deleteOrder(std::int64_t orderId, const VObject* context = nullptr,
                     Callback<NoContent> callback = {});
    // Orders matching the filter, for the session named by the cookie; basic credentials.
    void searchOrders(const OrderFilter& filter, const VString& session, const VObject* context = nullptr,
                      Callback<VList<Order>> callback = {});

    VSignal<ApiResult<VMap<VString, int>>> getInventoryFinished;
    VSignal<ApiResult<Order>> placeOrderFinished;
    VSignal<ApiResult<Order>> getOrderByIdFinished;
    VSignal<ApiResult<NoContent>> deleteOrderFinished;
    VSignal<ApiResult<VList<Order>>> searchOrdersFinished;
};

} // namespace PetStore
