#include <VessaCore/VSignal.h>

// Anchors the slot objects' vtable and type information in the platform library.
VSlotObjectBase::~VSlotObjectBase() = default;
