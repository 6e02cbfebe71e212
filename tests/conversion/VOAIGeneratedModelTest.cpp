// A model written the way a code generator emits one: typed fields with "set" and "valid" flags,
// a nested model, an enumeration and a list, all moved in and out of JSON through the library's
// conversion functions and reached through the base classes.
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace VessaOpenApiCommon;

namespace {

// Generated code carries its own list helpers; the library converts the elements.
template <typename T> VJsonValue listToJson(const VList<T>& list) {
    // Keeps the order of the list; an empty list gives an empty array.
    VJsonArray array;
    for (const T& item : list)
        array.append(toJsonValue(item));
    return VJsonValue(array);
}

// Anything but an array returns false and leaves the list untouched. An array replaces the
// content, and an element that fails to convert is still appended, so positions match the JSON: of
// three pets where the second has no name, the result is false but the list holds three.
template <typename T> bool listFromJson(VList<T>& list, const VJsonValue& json) {
    if (!json.isArray())
        return false;
    bool ok = true;
    list.clear();
    for (const VJsonValue& item : json.toArray()) {
        T value;
        // The conversion stands to the left of &&, so it runs for later elements even after one
        // has failed.
        ok = fromJsonValue(value, item) && ok;
        list.push_back(value);
    }
    return ok;
}

// An enumeration with two separate states: set means a value was assigned or read, valid means it
// is one of the known ones. Reading "lost" therefore leaves it set but invalid, and it then
// renders as an empty string.
class PetStatus : public VOAIEnum {
public:
    // The invalid value is also the initial one, so a status nobody has touched is neither set nor
    // valid.
    enum class ePetStatus { INVALID_VALUE_OPENAPI_GENERATED = 0, AVAILABLE, PENDING, SOLD };

    PetStatus() = default;
    explicit PetStatus(const VString& json) { fromJson(json); }

    ePetStatus getValue() const { return m_value; }
    void setValue(ePetStatus value) {
        m_value = value;
        m_isSet = true;
    }
    bool isSet() const { return m_isSet; }
    bool isValid() const { return m_value != ePetStatus::INVALID_VALUE_OPENAPI_GENERATED; }

    VJsonValue asJsonValue() const override { return VJsonValue(asJson()); }
    VString asJson() const override {
        switch (m_value) {
        case ePetStatus::AVAILABLE:
            return VString("available");
        case ePetStatus::PENDING:
            return VString("pending");
        case ePetStatus::SOLD:
            return VString("sold");
        // Listed by name instead of through a default label, so a compiler that warns about
        // unhandled enumerators can point out a newly added one. It falls to the empty string
        // below.
        case ePetStatus::INVALID_VALUE_OPENAPI_GENERATED:
            break;
        }
        return VString();
    }
    void fromJson(const VString& json) override {
        // Set before the text is looked at, so unknown text counts as set too; Pet relies on
        // isValid to tell the difference.
        m_isSet = true;
        if (json == VString("available"))
            m_value = ePetStatus::AVAILABLE;
        else if (json == VString("pending"))
            m_value = ePetStatus::PENDING;
        else if (json == VString("sold"))
            m_value = ePetStatus::SOLD;
        else
            m_value = ePetStatus::INVALID_VALUE_OPENAPI_GENERATED;
    }
    void fromJsonValue(const VJsonValue& json) override { fromJson(json.toString()); }

private:
    ePetStatus m_value = ePetStatus::INVALID_VALUE_OPENAPI_GENERATED;
    bool m_isSet = false;
};

// The nested model. Each field has a set flag that decides whether it is written and a valid flag
// that tells whether the last read or setter gave it a usable value.
class Category : public VOAIObject {
public:
    Category() = default;
    explicit Category(const VString& json) { fromJson(json); }

    // Unset fields are left out rather than written with their defaults, so an untouched category
    // gives an empty object.
    VJsonObject asJsonObject() const override {
        VJsonObject obj;
        if (m_id_isSet)
            obj.insert(VString("id"), toJsonValue(m_id));
        if (m_name_isSet)
            obj.insert(VString("name"), toJsonValue(m_name));
        return obj;
    }
    VString asJson() const override {
        return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
    }
    void fromJson(const VString& json) override {
        fromJsonObject(VJsonDocument::fromJson(json.toUtf8()).object());
    }
    void fromJsonObject(const VJsonObject& json) override {
        // The valid flag comes first because the set flag is derived from it: a member that is
        // present but does not convert ends up unset, and is not written out again.
        m_id_isValid = fromJsonValue(m_id, json[VString("id")]);
        m_id_isSet = !json[VString("id")].isNull() && m_id_isValid;
        m_name_isValid = fromJsonValue(m_name, json[VString("name")]);
        m_name_isSet = !json[VString("name")].isNull() && m_name_isValid;
    }
    // Being set and being valid are independent: after reading {"id":1} the category is set, but
    // without its name it is not valid.
    bool isSet() const override { return m_id_isSet || m_name_isSet; }
    bool isValid() const override { return m_name_isValid; } // name is required

    std::int64_t getId() const { return m_id; }
    void setId(std::int64_t id) {
        m_id = id;
        // Both flags are needed: without the set flag asJsonObject would skip the value, and
        // without the valid flag the model could not tell it from a failed read.
        m_id_isSet = m_id_isValid = true;
    }
    VString getName() const { return m_name; }
    void setName(const VString& name) {
        m_name = name;
        m_name_isSet = m_name_isValid = true;
    }

private:
    std::int64_t m_id = 0;
    bool m_id_isSet = false, m_id_isValid = false;
    VString m_name;
    bool m_name_isSet = false, m_name_isValid = false;
};

// Twelve typed fields, a nested model, an enumeration and a list.
class Pet : public VOAIObject {
public:
    Pet() = default;
    explicit Pet(const VString& json) { fromJson(json); }

    // Builds the object from the fields that are set. The arguments of put are evaluated first, so
    // even an unset field is converted and the result then dropped. The nested model and the
    // enumeration answer for themselves whether they are set, and the list counts as set when it
    // is not empty, so an empty tag list is not written.
    VJsonObject asJsonObject() const override {
        VJsonObject obj;
        put(obj, "id", m_id_isSet, toJsonValue(m_id));
        put(obj, "name", m_name_isSet, toJsonValue(m_name));
        put(obj, "age", m_age_isSet, toJsonValue(m_age));
        put(obj, "vaccinated", m_vaccinated_isSet, toJsonValue(m_vaccinated));
        put(obj, "weight", m_weight_isSet, toJsonValue(m_weight));
        put(obj, "price", m_price_isSet, toJsonValue(m_price));
        put(obj, "birthDate", m_birthDate_isSet, toJsonValue(m_birthDate));
        put(obj, "updatedAt", m_updatedAt_isSet, toJsonValue(m_updatedAt));
        put(obj, "photo", m_photo_isSet, toJsonValue(m_photo));
        put(obj, "chipNumber", m_chipNumber_isSet, toJsonValue(m_chipNumber));
        put(obj, "legs", m_legs_isSet, toJsonValue(m_legs));
        put(obj, "extra", m_extra_isSet, toJsonValue(m_extra));
        if (m_category.isSet())
            obj.insert(VString("category"), toJsonValue(m_category));
        if (m_status.isSet())
            obj.insert(VString("status"), toJsonValue(m_status));
        if (!m_tags.empty())
            obj.insert(VString("tags"), listToJson(m_tags));
        return obj;
    }
    // Goes through asJsonObject, so the text and the object form cannot differ in which fields
    // they contain.
    VString asJson() const override {
        return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
    }
    // Parses the text and hands the object on, so text and object input follow the same rules for
    // flags.
    void fromJson(const VString& json) override {
        fromJsonObject(VJsonDocument::fromJson(json.toUtf8()).object());
    }
    // Reads the members one by one without stopping at a failure, so one bad member does not keep
    // the others from being read, and each failure stays visible in its own valid flag.
    void fromJsonObject(const VJsonObject& json) override {
        take(json, "id", m_id, m_id_isSet, m_id_isValid);
        take(json, "name", m_name, m_name_isSet, m_name_isValid);
        take(json, "age", m_age, m_age_isSet, m_age_isValid);
        take(json, "vaccinated", m_vaccinated, m_vaccinated_isSet, m_vaccinated_isValid);
        take(json, "weight", m_weight, m_weight_isSet, m_weight_isValid);
        take(json, "price", m_price, m_price_isSet, m_price_isValid);
        take(json, "birthDate", m_birthDate, m_birthDate_isSet, m_birthDate_isValid);
        take(json, "updatedAt", m_updatedAt, m_updatedAt_isSet, m_updatedAt_isValid);
        take(json, "photo", m_photo, m_photo_isSet, m_photo_isValid);
        take(json, "chipNumber", m_chipNumber, m_chipNumber_isSet, m_chipNumber_isValid);
        take(json, "legs", m_legs, m_legs_isSet, m_legs_isValid);
        take(json, "extra", m_extra, m_extra_isSet, m_extra_isValid);
        // For a nested model the conversion answers with that model's isValid, so a category
        // without a name makes this flag false although its id was read.
        m_category_isValid = fromJsonValue(m_category, json[VString("category")]);
        // The conversion of an enumeration succeeds even for unknown text, so the value has to be
        // asked as well: "lost" converts but is not valid.
        m_status_isValid = fromJsonValue(m_status, json[VString("status")]) && m_status.isValid();
        m_tags_isValid = listFromJson(m_tags, json[VString("tags")]);
    }
    // Uses the same conditions as asJsonObject, so it is true exactly when that would write at
    // least one member. A new field has to be added in both places and in fromJsonObject.
    bool isSet() const override {
        return m_id_isSet || m_name_isSet || m_age_isSet || m_vaccinated_isSet || m_weight_isSet ||
               m_price_isSet || m_birthDate_isSet || m_updatedAt_isSet || m_photo_isSet ||
               m_chipNumber_isSet || m_legs_isSet || m_extra_isSet || m_category.isSet() ||
               m_status.isSet() || !m_tags.empty();
    }
    // name and photo are required.
    bool isValid() const override { return m_name_isValid && m_photo_isValid; }

    // Accessors as a generator writes them, for the fields the tests touch.
    void setId(std::int64_t v) { set(m_id, v, m_id_isSet, m_id_isValid); }
    void setName(const VString& v) { set(m_name, v, m_name_isSet, m_name_isValid); }
    void setAge(int v) { set(m_age, v, m_age_isSet, m_age_isValid); }
    void setVaccinated(bool v) { set(m_vaccinated, v, m_vaccinated_isSet, m_vaccinated_isValid); }
    void setWeight(float v) { set(m_weight, v, m_weight_isSet, m_weight_isValid); }
    void setPrice(double v) { set(m_price, v, m_price_isSet, m_price_isValid); }
    void setBirthDate(const VDate& v) { set(m_birthDate, v, m_birthDate_isSet, m_birthDate_isValid); }
    void setUpdatedAt(const VDateTime& v) { set(m_updatedAt, v, m_updatedAt_isSet, m_updatedAt_isValid); }
    void setPhoto(const VByteArray& v) { set(m_photo, v, m_photo_isSet, m_photo_isValid); }
    void setChipNumber(std::int64_t v) { set(m_chipNumber, v, m_chipNumber_isSet, m_chipNumber_isValid); }
    void setLegs(int v) { set(m_legs, v, m_legs_isSet, m_legs_isValid); }
    void setExtra(const VJsonValue& v) { set(m_extra, v, m_extra_isSet, m_extra_isValid); }
    // The copy brings the category's own flags along, and those decide whether it is written; a
    // default-constructed category is therefore left out.
    void setCategory(const Category& v) { m_category = v; }
    void setStatus(PetStatus::ePetStatus v) { m_status.setValue(v); }
    void setTags(const VList<VString>& v) { m_tags = v; }

    std::int64_t getId() const { return m_id; }
    VString getName() const { return m_name; }
    int getAge() const { return m_age; }
    bool isVaccinated() const { return m_vaccinated; }
    float getWeight() const { return m_weight; }
    double getPrice() const { return m_price; }
    VDate getBirthDate() const { return m_birthDate; }
    VDateTime getUpdatedAt() const { return m_updatedAt; }
    VByteArray getPhoto() const { return m_photo; }
    std::int64_t getChipNumber() const { return m_chipNumber; }
    int getLegs() const { return m_legs; }
    VJsonValue getExtra() const { return m_extra; }
    Category getCategory() const { return m_category; }
    PetStatus getStatus() const { return m_status; }
    VList<VString> getTags() const { return m_tags; }
    bool is_age_Valid() const { return m_age_isValid; }
    bool is_category_Valid() const { return m_category_isValid; }
    bool is_status_Valid() const { return m_status_isValid; }

private:
    // Inserts nothing for an unset field, which keeps the member absent instead of null.
    static void put(VJsonObject& obj, const char* key, bool isSet, const VJsonValue& value) {
        if (isSet)
            obj.insert(VString(key), value);
    }
    // Reads one member and derives both flags. For "age":"seven" the conversion fails, so the
    // field is neither valid nor set. Null and missing members are never set, whatever the
    // conversion answers; this matters for a field such as extra, whose type can itself hold null.
    template <typename T>
    static void take(const VJsonObject& json, const char* key, T& field, bool& isSet, bool& isValid) {
        const VJsonValue value = json[VString(key)];
        isValid = fromJsonValue(field, value);
        isSet = !value.isNull() && !value.isUndefined() && isValid;
    }
    // T is deduced from the field and from the value, so the two must have exactly the same type;
    // the setters take care of that by their parameter types.
    template <typename T> static void set(T& field, const T& value, bool& isSet, bool& isValid) {
        field = value;
        isSet = isValid = true;
    }

    // The numbers and flags need these initial values because asJsonObject converts even fields
    // that are not set, and would otherwise read indeterminate memory.
    std::int64_t m_id = 0;
    bool m_id_isSet = false, m_id_isValid = false;
    VString m_name;
    bool m_name_isSet = false, m_name_isValid = false;
    int m_age = 0;
    bool m_age_isSet = false, m_age_isValid = false;
    bool m_vaccinated = false;
    bool m_vaccinated_isSet = false, m_vaccinated_isValid = false;
    float m_weight = 0;
    bool m_weight_isSet = false, m_weight_isValid = false;
    double m_price = 0;
    bool m_price_isSet = false, m_price_isValid = false;
    VDate m_birthDate;
    bool m_birthDate_isSet = false, m_birthDate_isValid = false;
    VDateTime m_updatedAt;
    bool m_updatedAt_isSet = false, m_updatedAt_isValid = false;
    VByteArray m_photo;
    bool m_photo_isSet = false, m_photo_isValid = false;
    std::int64_t m_chipNumber = 0;
    bool m_chipNumber_isSet = false, m_chipNumber_isValid = false;
    int m_legs = 0;
    bool m_legs_isSet = false, m_legs_isValid = false;
    VJsonValue m_extra;
    bool m_extra_isSet = false, m_extra_isValid = false;
    // Category, status and tags have no set flag of their own here, since that state is asked of
    // the value itself.
    Category m_category;
    bool m_category_isValid = false;
    PetStatus m_status;
    bool m_status_isValid = false;
    VList<VString> m_tags;
    bool m_tags_isValid = false;
};

// Fills each field with a value that a careless conversion would damage, so a round trip that
// keeps them all says more than one with plain values.
Pet samplePet() {
    Pet pet;
    pet.setId(9007199254740993); // beyond double precision
    // A letter outside ASCII, which shows up any step that does not treat the text as UTF-8.
    pet.setName(VString(u"Zo\u00eb"));
    pet.setAge(7);
    pet.setVaccinated(true);
    // Not exactly representable in binary, so the float has to survive being widened to double in
    // JSON and narrowed again.
    pet.setWeight(0.1f);
    pet.setPrice(19.99);
    pet.setBirthDate(VDate(2017, 2, 28));
    pet.setUpdatedAt(VDateTime(VDate(2024, 3, 5), VTime(6, 7, 8), Vessa::UTC));
    VByteArray photo;
    // Covers all 256 byte values, including zero and sequences that are not valid UTF-8, so the
    // bytes cannot pass through JSON as plain text.
    for (int b = 0; b < 256; ++b)
        photo.append(static_cast<char>(b));
    pet.setPhoto(photo);
    // The smallest 64-bit integer, written as a subtraction because 9223372036854775808 does not
    // fit a signed 64-bit literal before the minus is applied.
    pet.setChipNumber(-9223372036854775807 - 1);
    pet.setLegs(4);
    pet.setExtra(VJsonValue(VJsonArray{VJsonValue(1), VJsonValue("x")}));
    Category category;
    category.setId(3);
    category.setName(VString("Dogs"));
    pet.setCategory(category);
    pet.setStatus(PetStatus::ePetStatus::SOLD);
    pet.setTags({VString("good"), VString("loud")});
    return pet;
}

// Compares field by field so that a failure names the field. Some expectations repeat the literals
// of samplePet, so a change to the sample has to be made here too.
void expectSameAsSample(const Pet& pet) {
    const Pet sample = samplePet();
    EXPECT_EQ(pet.getId(), sample.getId());
    EXPECT_EQ(pet.getName(), sample.getName());
    EXPECT_EQ(pet.getAge(), 7);
    EXPECT_TRUE(pet.isVaccinated());
    EXPECT_EQ(pet.getWeight(), 0.1f);
    EXPECT_EQ(pet.getPrice(), 19.99);
    EXPECT_EQ(pet.getBirthDate(), VDate(2017, 2, 28));
    EXPECT_EQ(pet.getUpdatedAt(), sample.getUpdatedAt());
    // Checked apart from the value: the pet read back started with a default date-time, so UTC
    // here can only have come from the "Z" in the text.
    EXPECT_EQ(pet.getUpdatedAt().timeSpec(), Vessa::UTC);
    EXPECT_EQ(pet.getPhoto(), sample.getPhoto());
    EXPECT_EQ(pet.getChipNumber(), sample.getChipNumber());
    EXPECT_EQ(pet.getLegs(), 4);
    EXPECT_EQ(pet.getExtra(), sample.getExtra());
    EXPECT_EQ(pet.getCategory().getId(), 3);
    EXPECT_EQ(pet.getCategory().getName(), VString("Dogs"));
    EXPECT_EQ(pet.getStatus().getValue(), PetStatus::ePetStatus::SOLD);
    EXPECT_EQ(pet.getTags(), (VList<VString>{VString("good"), VString("loud")}));
    EXPECT_TRUE(pet.isValid());
}

TEST(GeneratedModel, RendersEveryFieldThroughTheConversionFunctions) {
    const Pet pet = samplePet();
    // Converting through a base reference shows that the library reaches the generated overrides
    // by virtual calls alone, without knowing the type Pet.
    const VOAIObject& base = pet;
    const VString text = toStringValue(base);
    EXPECT_EQ(text,
              VString::fromUtf8(VJsonDocument(toJsonValue(base).toObject()).toJson(VJsonDocument::Compact)));
    const VJsonObject json = toJsonValue(base).toObject();
    // Twelve typed fields plus category, status and tags, which are all set in the sample.
    EXPECT_EQ(json.size(), 15);
    EXPECT_EQ(json[VString("id")], VJsonValue(std::int64_t{9007199254740993}));
    // The value is 2^53 + 1, which a double would round to 9007199254740992, so the number must be
    // held as an integer.
    EXPECT_TRUE(json[VString("id")].isInteger());
    // This is 0.1f widened to double. The nearest double to 0.1 is a different number, and
    // comparing with that would fail.
    EXPECT_EQ(json[VString("weight")], VJsonValue(0.10000000149011612));
    EXPECT_EQ(json[VString("birthDate")], VJsonValue("2017-02-28"));
    EXPECT_EQ(json[VString("updatedAt")], VJsonValue("2024-03-05T06:07:08Z"));
    // Eight Base64 characters stand for six bytes, here the values 0 to 5 at the start of the
    // photo.
    EXPECT_EQ(json[VString("photo")].toString().left(8), VString("AAECAwQF"));
    EXPECT_EQ(json[VString("status")], VJsonValue("sold"));
    EXPECT_EQ(convertJsonValueToString(json[VString("category")]), VString(R"({"id":3,"name":"Dogs"})"));
    EXPECT_EQ(convertJsonValueToString(json[VString("tags")]), VString(R"(["good","loud"])"));
    // The base's own content stays empty: the generated class keeps its fields itself.
    EXPECT_EQ(pet.VOAIObject::asJson(), VString("{}"));
}

// Takes one pet through the three ways in, as a JSON value, as body bytes and as text. Each uses a
// fresh pet, so nothing left from an earlier route can hide a field that was not read.
TEST(GeneratedModel, ComesBackFromJsonValueTextAndBodyThroughBaseReferences) {
    const Pet original = samplePet();
    const VJsonValue json = toJsonValue(static_cast<const VOAIObject&>(original));

    Pet fromValue;
    VOAIObject& valueBase = fromValue;
    ASSERT_TRUE(fromJsonValue(valueBase, json));
    expectSameAsSample(fromValue);

    // Indented on purpose, while the text route below uses the compact form, so white space
    // between members is covered too.
    const VByteArray body = VJsonDocument(json.toObject()).toJson(VJsonDocument::Indented);
    Pet fromBody;
    VOAIObject& bodyBase = fromBody;
    ASSERT_TRUE(fromByteArray(body, bodyBase));
    expectSameAsSample(fromBody);

    Pet fromText;
    VOAIObject& textBase = fromText;
    ASSERT_TRUE(fromStringValue(toStringValue(original), textBase));
    expectSameAsSample(fromText);
    // Rendering the result again must give the identical text, which also catches differences in
    // fields or flags that the comparison above does not look at.
    EXPECT_EQ(toStringValue(fromText), toStringValue(original));
}

TEST(GeneratedModel, ListOfModelsComesBackFromAResponseBody) {
    VJsonArray array;
    for (int i = 0; i < 3; ++i) {
        Pet pet = samplePet();
        // Distinct ids show that the order is kept. The first is 0, the same as the default, and
        // is still written because the set flag decides and not the value.
        pet.setId(i);
        array.append(toJsonValue(pet));
    }
    const VByteArray body = VJsonDocument(array).toJson(VJsonDocument::Compact);

    VList<Pet> pets;
    ASSERT_TRUE(listFromJson(pets, VJsonValue(VJsonDocument::fromJson(body).array())));
    // Stops the test on a wrong size, since the loop below indexes the list.
    ASSERT_EQ(pets.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pets[static_cast<std::size_t>(i)].getId(), i);
        EXPECT_EQ(pets[static_cast<std::size_t>(i)].getName(), VString(u"Zo\u00eb"));
    }
}

// Separates the three answers a caller can get: whether the body parsed, whether the model as a
// whole is valid, and whether a single field is.
TEST(GeneratedModel, ReportsWrongKindsAndMissingRequiredFieldsThroughIsValid) {
    MessageCapture capture;
    Pet pet;
    VOAIObject& base = pet;
    // Required photo missing, age of the wrong kind, nested model without its required name,
    // unknown enumeration value.
    const VByteArray body = R"({"name":"Rex","age":"seven","category":{"id":1},"status":"lost"})";
    // The raw-body conversion reports only whether the body parses; validity is asked separately.
    EXPECT_TRUE(fromByteArray(body, base));
    // False because of the missing photo alone: the name is present, and the wrong age does not
    // count since isValid looks only at the required fields.
    EXPECT_FALSE(base.isValid());
    EXPECT_FALSE(pet.is_age_Valid());
    EXPECT_FALSE(pet.is_category_Valid());
    EXPECT_FALSE(pet.is_status_Valid());
    // The JSON conversion answers with the model's isValid().
    EXPECT_FALSE(fromJsonValue(base, VJsonValue(VJsonDocument::fromJson(body).object())));
    // Failed members are reported through results and flags only; neither conversion logs
    // anything.
    EXPECT_TRUE(capture.empty());
}

// One object is reused through its base reference, so each read must also replace the value left
// by the one before.
TEST(GeneratedModel, EnumerationConvertsThroughItsBase) {
    PetStatus status;
    VOAIEnum& base = status;
    EXPECT_TRUE(fromStringValue(VString("pending"), base));
    EXPECT_EQ(status.getValue(), PetStatus::ePetStatus::PENDING);
    EXPECT_EQ(toStringValue(base), VString("pending"));
    EXPECT_EQ(toJsonValue(base), VJsonValue("pending"));
    // Success here says only that the text was handed over. Unknown text still returns true, so a
    // caller has to ask the concrete type's isValid, as Pet does for its status.
    EXPECT_TRUE(fromJsonValue(base, VJsonValue("lost")));
    EXPECT_FALSE(status.isValid());
    // Reading a known value afterwards makes the status valid again; the failed one leaves nothing
    // behind.
    EXPECT_TRUE(fromByteArray(VByteArray("available"), base));
    EXPECT_EQ(status.getValue(), PetStatus::ePetStatus::AVAILABLE);
}

} // namespace
