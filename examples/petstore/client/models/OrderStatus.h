// Generated from the pet store description (openapi.yaml), schema "OrderStatus": an open
// enumeration (a value the description does not list is kept and sent back as it came).
#pragma once

#include <VessaOpenApiCommon/VOAIOpenEnum.h>

namespace PetStore {

class OrderStatus : public VessaOpenApiCommon::VOAIStringEnum {
public:
    enum class Value { Unknown = -1, Placed, Approved, Delivered };

    OrderStatus();
    OrderStatus(Value value);
    Value value() const { return static_cast<Value>(index()); }
};

} // namespace PetStore
