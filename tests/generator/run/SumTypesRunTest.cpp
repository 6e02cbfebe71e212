// The sum types of a generated client (tests/generator/features/sumtypes.yaml): Vehicle has 18
// alternatives and is held type-erased, TwoWheeler has two and is held in a variant. Both choose
// by the discriminator and its mapping (explicit or by schema name), else by shape, and keep a
// value none of their alternatives fits as JSON, written back unchanged; Vehicle also on the wire.
#include "DefaultApi.h"
#include "models/Bicycle.h"
#include "models/Car.h"
#include "models/Ferry.h"
#include "models/Garage.h"
#include "models/Moped.h"
#include "models/Truck.h"

#include "generator/support/ClientTest.h"
#include "support/JsonText.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace SumTypes;
using namespace VessaOpenApiCommon;
using jsontext::parsed;
using jsontext::text;
using loopback::LoopbackServer;

namespace {

TEST(SumTypesRun, BothFormsDecodeByDiscriminatorThenShapeAndKeepUnknownValuesRaw) {
    struct Case {
        const char* json;
        int vehicle;    // the alternative Vehicle holds, -1: raw
        int twoWheeler; // likewise for TwoWheeler
    };
    const Case cases[] = {
        {R"({"gears":21,"kind":"bike"})", 0, 0},        // the explicit mapping
        {R"({"cc":50,"kind":"Moped"})", 9, 1},          // the schema's name
        {R"({"decks":3,"kind":"Ferry"})", 4, -1},       // not a two-wheeler: nothing fits
        {R"({"kind":"hovercraft","skirt":1})", -1, -1}, // unknown value, no shape fits
        {R"({"doors":5,"kind":"estate"})", 3, -1},      // unknown value, a car's shape
        {R"("a red one")", 17, -1},                     // not an object: the string alternative
        {"[1,2]", -1, -1},
    };
    for (const Case& c : cases) {
        Vehicle vehicle;
        ASSERT_TRUE(fromJsonValue(vehicle, parsed(c.json))) << c.json;
        EXPECT_EQ(vehicle.index(), c.vehicle) << c.json;
        EXPECT_EQ(text(toJsonValue(vehicle)), c.json);
        EXPECT_EQ(vehicle.rawValue().isUndefined(), c.vehicle >= 0) << c.json;

        TwoWheeler twoWheeler;
        ASSERT_TRUE(fromJsonValue(twoWheeler, parsed(c.json))) << c.json;
        EXPECT_EQ(twoWheeler.index(), c.twoWheeler) << c.json;
        EXPECT_EQ(text(toJsonValue(twoWheeler)), c.json);
    }

    // The discriminator is trusted: a bicycle without its gears failed to decode.
    Vehicle vehicle;
    EXPECT_FALSE(fromJsonValue(vehicle, parsed(R"({"kind":"bike"})")));
    EXPECT_TRUE(vehicle.holds<Bicycle>());
    TwoWheeler twoWheeler;
    EXPECT_FALSE(fromJsonValue(twoWheeler, parsed(R"({"kind":"bike"})")));
    EXPECT_TRUE(twoWheeler.holds<Bicycle>());
}

TEST(SumTypesRun, TheErasedFormHasTypedAccessAndValueSemantics) {
    Car car;
    car.kind = VString("car");
    car.doors = 3;
    Vehicle vehicle = car;
    ASSERT_TRUE(vehicle.holds<Car>());
    EXPECT_EQ(vehicle.get<Car>()->doors, 3);
    EXPECT_EQ(vehicle.get<Bicycle>(), nullptr);

    Vehicle copy = vehicle;
    copy.get<Car>()->doors = 5;
    EXPECT_EQ(vehicle.get<Car>()->doors, 3); // the copy holds a copy
    Vehicle moved = std::move(copy);
    EXPECT_EQ(moved.get<Car>()->doors, 5);

    vehicle.set(VString("a blue one"));
    EXPECT_TRUE(vehicle.holds<VString>());
    EXPECT_EQ(text(toJsonValue(vehicle)), R"("a blue one")");
    vehicle = moved;
    EXPECT_EQ(text(toJsonValue(vehicle)), R"({"doors":5,"kind":"car"})");
    vehicle.setRawValue(parsed("{}"));
    EXPECT_EQ(vehicle.index(), -1);
    EXPECT_EQ(Vehicle().index(), -1);
    EXPECT_TRUE(Vehicle().rawValue().isUndefined());

    // A truck tows a vehicle: the sum type nests in its own alternatives.
    const char* towing = R"({"kind":"truck","tonnes":40,"trailer":{"kind":"truck","tonnes":2}})";
    ASSERT_TRUE(fromJsonValue(vehicle, parsed(towing)));
    const VOAIBox<Truck>* truck = vehicle.get<VOAIBox<Truck>>();
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(truck->get().trailer.has_value());
    EXPECT_TRUE(truck->get().trailer->get().holds<VOAIBox<Truck>>());
    EXPECT_EQ(text(toJsonValue(vehicle)), towing);
}

TEST(SumTypesRun, SumTypesInModelsAndOnTheWire) {
    const char* stored = R"({"favourite":{"cc":125,"kind":"Moped"},)"
                         R"("vehicles":[{"gears":3,"kind":"bike"},{"kind":"zeppelin"},"a cart"]})";
    Garage garage;
    ASSERT_TRUE(fromJsonValue(garage, parsed(stored)));
    ASSERT_TRUE(garage.isValid());
    ASSERT_TRUE(garage.favourite->holds<Moped>());
    ASSERT_EQ(garage.vehicles->size(), 3);
    EXPECT_TRUE((*garage.vehicles)[0].holds<Bicycle>());
    EXPECT_EQ((*garage.vehicles)[1].index(), -1);
    EXPECT_EQ(text(toJsonValue(garage)), stored);

    VEventLoop loop;
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.on("POST", "/vehicles",
              LoopbackServer::respond(200, R"({"decks":2,"kind":"Ferry"})", "application/json"));
    DefaultApi api;
    clienttest::pointAt(api, server.url("/"));
    Bicycle bicycle;
    bicycle.kind = VString("bike");
    bicycle.gears = 7;
    auto result = clienttest::await<DefaultApi::PutVehicleResult>(
        loop, [&](auto* c, auto f) { api.putVehicle(bicycle, c, f); });
    ASSERT_TRUE(result.isSuccess()) << result.errorString.toStdString();
    EXPECT_EQ(server.lastRequest()->body, R"({"gears":7,"kind":"bike"})");
    ASSERT_TRUE(result.value.holds<Ferry>());
    EXPECT_EQ(result.value.get<Ferry>()->decks, 2);
}

} // namespace
