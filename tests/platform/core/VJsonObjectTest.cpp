/*
 * Checks that a JSON object keeps its members sorted by key, holds one value per key and acts as a
 * value type whose copies do not see each other's changes. Objects are built by insert, from an
 * initializer list or by parsing text, and are read back through keys(), value(), iteration or
 * compact JSON. The two tests of parsed order write their input text in code, with a value for
 * each key that tells which occurrence of a duplicate survived. One test copies and changes the
 * same shared object in four threads.
 */
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

// Gives the members without whitespace in stored order, so a single string comparison checks keys,
// order and values together.
std::string compact(const VJsonObject& o) {
    return VJsonDocument(o).toJson(VJsonDocument::Compact).toStdString();
}

TEST(VJsonObject, MembersIterateInCodeUnitOrderOfTheKeys) {
    // Upper case before lower case, shorter prefix first, and UTF-16 order where it differs from
    // code point order: U+FFFF and U+E000 sort after a supplementary character (surrogate pair).
    const VString keys[] = {
        VString(u"\uFFFF"), VString("b"),  VString(u"\U0001F600"), VString("B"),
        VString("a"),       VString("ab"), VString(u"\uE000"),     VString(u"\u00e9"),
        VString(""),        VString("A"),  VString(u"\uD7FF"),     VString("aB"),
    };
    VJsonObject o;
    int n = 0;
    // The keys go in unsorted, so the order checked below has to come from the object and not from
    // the order of the calls.
    for (const VString& k : keys)
        o.insert(k, n++);
    std::vector<VString> expected(std::begin(keys), std::end(keys));
    // The expected order is whatever operator< of VString says, which ties the object's order to
    // the order of the string class.
    std::sort(expected.begin(), expected.end());
    const VStringList got = o.keys();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "at " << i;
    std::size_t i = 0;
    for (auto it = o.begin(); it != o.end(); ++it, ++i)
        EXPECT_EQ(it.key(), expected[i]);
    for (const VString& k : keys)
        EXPECT_TRUE(o.contains(k));
}

TEST(VJsonObject, OrderHoldsForParsedObjectsOfAnySize) {
    // Larger objects take another sorting path than small ones.
    std::mt19937 random(7);
    // The seed above is fixed, so every run parses the same keys.
    for (int size : {3, 16, 17, 200}) {
        std::vector<std::string> keys;
        // Every third key, starting with index 0, ends in a two-byte UTF-8 character, so ASCII and
        // non-ASCII keys are sorted together.
        for (int i = 0; i < size; ++i)
            keys.push_back("k" + std::to_string(random() % 100000) + (i % 3 == 0 ? "\xc3\xa9" : ""));
        std::string text = "{";
        // The value of each member is its position in keys, which lets the check below tell
        // duplicates apart.
        for (std::size_t i = 0; i < keys.size(); ++i)
            text += (i ? "," : "") + ("\"" + keys[i] + "\":" + std::to_string(i));
        text += "}";
        const VJsonObject o = VJsonDocument::fromJson(VByteArray(text)).object();
        const VStringList got = o.keys();
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << size;
        // Duplicates (possible in the random keys) keep the last value.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The search runs from the back and finds the last occurrence; the next line turns the
            // reverse iterator into a forward index. For keys x, y, x a search for x stops at
            // once, and 3 - 0 - 1 gives 2.
            const auto last = std::find(keys.rbegin(), keys.rend(), keys[i]);
            const auto lastIndex = static_cast<int>(keys.rend() - last - 1);
            EXPECT_EQ(o.value(VString::fromUtf8(keys[i])).toInt(), lastIndex);
        }
    }
}

TEST(VJsonObject, ParsedObjectsOfOneShapeAreEachOrderedByTheirOwnKeys) {
    // The parser remembers the key order of recent objects with the same number of members and
    // the same first and last keys; objects that differ only inside, in a short key, in a long one
    // (beyond what a value holds inline) or in a duplicate, must not take each other's order.
    const std::string longA = "a key too long to sit inside a value";
    const std::string longZ = "z key too long to sit inside a value";
    // Each text starts with m and ends with a, while the middle key sorts before m (b, longA) or
    // after it (z, longZ). An order taken over from a neighbour would therefore leave the keys
    // unsorted. The sixth text repeats m and ends up with two members.
    const std::string objects[] = {
        R"({"m":1,"b":2,"a":3})",
        R"({"m":1,"z":2,"a":3})",
        R"({"m":1,")" + longA + R"(":2,"a":3})",
        R"({"m":1,")" + longZ + R"(":2,"a":3})",
        R"({"m":1,")" + longA + R"(":2,"a":3})",
        R"({"m":1,"m":2,"a":3})",
        R"({"m":1,"b":2,"a":3})",
    };
    std::string text = "[";
    for (const std::string& o : objects)
        text += (text.size() > 1 ? "," : "") + o + "," + o; // each shape twice in a row
    text += "]";
    const VJsonArray parsed = VJsonDocument::fromJson(VByteArray(text)).array();
    ASSERT_EQ(parsed.size(), 2 * std::ssize(objects));
    // Each text was written twice, so element i belongs to objects[i / 2]; elements 10 and 11 come
    // from index 5, the one with the repeated m.
    for (std::ptrdiff_t i = 0; i < parsed.size(); ++i) {
        SCOPED_TRACE(objects[i / 2]);
        const VJsonObject o = parsed.at(i).toObject();
        const VStringList keys = o.keys();
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_EQ(o.value("a").toInt(), 3);
        EXPECT_EQ(o.value("m").toInt(), i / 2 == 5 ? 2 : 1);
        EXPECT_EQ(o.size(), i / 2 == 5 ? 2 : 3);
        // Looking up each member by its own key also fails if the search relies on an order the
        // members do not have.
        for (const VJsonObject::Member& m : o)
            EXPECT_EQ(o.value(m.keyView()), m.value());
    }
}

TEST(VJsonObject, DuplicateKeysKeepTheLastValue) {
    const VJsonObject parsed = VJsonDocument::fromJson(VByteArray(R"({"a":1,"b":2,"a":3})")).object();
    EXPECT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed.value("a").toInt(), 3);
    // An initializer list follows the same rule as the parser: the later x wins and the size
    // counts it once.
    const VJsonObject listed{{"x", 1}, {"x", 2}};
    EXPECT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.value("x").toInt(), 2);
}

TEST(VJsonObject, InsertReplacesAndUndefinedRemoves) {
    VJsonObject o;
    o.insert("k", 1);
    o.insert(VString("k"), "two");
    EXPECT_EQ(o.size(), 1);
    EXPECT_EQ(o.value("k").toString(), VString("two"));
    // Inserting an undefined value works as a removal, so the key is gone afterwards instead of
    // holding an undefined member.
    o.insert("k", VJsonValue(VJsonValue::Undefined));
    EXPECT_FALSE(o.contains("k"));
    EXPECT_TRUE(o.isEmpty());
    EXPECT_TRUE(o.value("k").isUndefined());
}

TEST(VJsonObject, RemoveTakeAndSubscriptChangeInPlace) {
    VJsonObject o{{"a", 1}, {"b", 2}, {"c", 3}};
    o.remove("b");
    // Removing a key that is not there changes nothing.
    o.remove("missing");
    EXPECT_EQ(o.keys(), (VStringList{"a", "c"}));
    // take() hands the value over and removes the member, which is why the second call finds
    // nothing and answers undefined.
    EXPECT_EQ(o.take(VString("a")).toInt(), 1);
    EXPECT_TRUE(o.take(VString("a")).isUndefined());
    o["z"] = 26;
    o["c"] = VJsonValue("three");
    EXPECT_EQ(compact(o), R"({"c":"three","z":26})");
    // On a non-const object the subscript alone creates the member, with a null value. The const
    // subscript below only looks, and answers undefined without adding the key.
    o["new"];
    EXPECT_TRUE(o.value("new").isNull());
    const VJsonObject& constant = o;
    EXPECT_TRUE(constant["absent"].isUndefined());
    EXPECT_FALSE(o.contains("absent"));
}

TEST(VJsonObject, CopiesAreIsolatedFromChanges) {
    VJsonObject original{{"a", 1}, {"nested", VJsonObject{{"x", 1}}}};
    VJsonObject copy = original;
    copy.insert("a", 2);
    copy.insert("b", 3);
    EXPECT_EQ(compact(original), R"({"a":1,"nested":{"x":1}})");
    EXPECT_EQ(compact(copy), R"({"a":2,"b":3,"nested":{"x":1}})");

    // A value holding the object shares it too, and a change through either side stays there.
    const VJsonValue held(original);
    original.remove("a");
    EXPECT_TRUE(held["a"].toInt() == 1);
    VJsonObject fromHeld = held.toObject();
    fromHeld["nested"] = VJsonValue("replaced");
    EXPECT_TRUE(held["nested"].isObject());

    // Changing a nested object taken out of a document leaves the document alone.
    VJsonDocument doc = VJsonDocument::fromJson(VByteArray(R"({"inner":{"v":1}})"));
    VJsonObject inner = doc.object().value("inner").toObject();
    inner.insert("v", 2);
    EXPECT_EQ(doc.object().value("inner")["v"].toInt(), 1);
}

TEST(VJsonObject, InsertingAMemberOfItselfIsSafe) {
    VJsonObject o{{"long key that does not fit inline at all", VJsonArray{1, 2}}, {"b", 1}};
    o.insert("c", o.value("long key that does not fit inline at all"));
    // The object becomes the value of one of its own members. What is stored must be its state
    // before this insert, with b still 1 and c already present; otherwise the object would contain
    // itself.
    o.insert("b", o);
    EXPECT_EQ(compact(o.value("b").toObject()),
              R"({"b":1,"c":[1,2],"long key that does not fit inline at all":[1,2]})");
    EXPECT_EQ(o.value("c").toArray().size(), 2);
}

TEST(VJsonObject, SharedCopiesMayBeReadAndDroppedInThreads) {
    const VJsonObject shared =
        VJsonDocument::fromJson(VByteArray(R"({"a":[1,2,3],"b":"a long enough string value"})")).object();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The capture is by value, so every thread starts from its own copy of the shared object
        // and drops it when it ends.
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i) {
                VJsonObject mine = shared;
                // This insert must separate mine from the shared data first; a write that went
                // through would make i appear in shared.
                mine.insert("i", i);
                if (mine.value("a").toArray().size() != 3 || shared.contains("i"))
                    std::abort();
            }
        });
    }
    // All threads must be joined before the vector goes away, since destroying a joinable
    // std::thread terminates the program.
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(shared.contains("i"));
}

TEST(VJsonObject, EqualityIgnoresSharing) {
    const VJsonObject a{{"k", VJsonArray{1, "x"}}};
    VJsonObject b;
    b.insert("k", VJsonArray{1, "x"});
    EXPECT_EQ(a, b);
    b.insert("l", 1);
    EXPECT_NE(a, b);
    // An object taken from a value made only from the Object kind equals a default-constructed
    // one.
    EXPECT_EQ(VJsonObject(), VJsonValue(VJsonValue::Object).toObject());
}

} // namespace
