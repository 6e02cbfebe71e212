#include "PetStoreServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

using nlohmann::json;

namespace {

constexpr const char* kJson = "application/json";

// Turns each three bytes into four characters of six bits, padding the last group with '='. For
// example, "demo" is split into "dem", giving "ZGVt", and "o", giving "bw==". Empty input gives an
// empty string.
std::string base64(const std::string& in) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap to a huge number
    // for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The casts keep bytes of 0x80 and above from being sign-extended where char is signed,
        // which would set high bits and index outside the alphabet.
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                           (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        // v has at most 24 bits, so v >> 18 is at most 63 and needs no mask.
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    // One or two bytes are left. A single "o" (0x6F) gives the indexes 27 and 48, "bw", and then
    // two '='; two bytes give three characters and one '='.
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size())
            v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), kJson);
}

// The status is repeated as "code" in the body, so a client can read the reason from the JSON
// alone.
void fail(httplib::Response& res, int status, const std::string& message) {
    reply(res, status, json{{"code", status}, {"type", "error"}, {"message", message}});
}

// Only for routes whose first capture group is the id. The (\d+) pattern guarantees digits, but a
// number beyond 64 bits still makes stoll throw std::out_of_range.
std::int64_t idOf(const httplib::Request& req) {
    return std::stoll(req.matches[1].str());
}

bool validStatus(const std::string& s, std::initializer_list<const char*> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return s == a; });
}

// Splits the Cookie header at ';' and drops leading spaces, so "theme=dark; session=abc" gives
// "abc" for "session". A missing cookie and one with an empty value both give an empty string.
std::string cookieValue(const httplib::Request& req, const std::string& name) {
    std::stringstream cookies(req.get_header_value("Cookie"));
    std::string item;
    while (std::getline(cookies, item, ';')) {
        const auto start = item.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        item = item.substr(start);
        // A prefix test that includes the '=', so looking for "session" doesn't match
        // "session2=x".
        if (item.rfind(name + "=", 0) == 0)
            return item.substr(name.size() + 1);
    }
    return {};
}

} // namespace

// Everything the handlers share. The mutex guards the three maps and the two counters; the
// credentials are set before listening starts and only read afterwards. The handlers capture this
// object's address, so it must not move, and the unique_ptr in PetStoreServer keeps it in place.
struct PetStoreServer::State {
    Credentials credentials;
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::map<std::int64_t, json> pets;
    std::map<std::int64_t, json> orders;
    struct Photo {
        std::string fileName;
        std::string bytes;
    };
    // Keyed by pet id, with one photo per pet. An entry exists only while its pet does: uploads
    // check for the pet, and deleting the pet removes the photo.
    std::map<std::int64_t, Photo> photos;
    // Stays above each pet id stored so far, so an assigned id never replaces an existing pet or
    // reuses a deleted one's id.
    std::int64_t nextPetId = 1;
    std::int64_t nextOrderId = 1;

    // Like the two checks after it, writes the 401 reply itself, so a handler only has to return
    // when it gets false. The whole header is compared, so the "Bearer " prefix must match
    // exactly.
    bool bearer(const httplib::Request& req, httplib::Response& res) const {
        if (req.get_header_value("Authorization") == "Bearer " + credentials.bearerToken)
            return true;
        fail(res, 401, "a valid bearer token is required");
        return false;
    }

    bool apiKey(const httplib::Request& req, httplib::Response& res) const {
        // has_header tells a missing header from an empty one; get_header_value returns an empty
        // string for both.
        if (req.has_header("api_key") && req.get_header_value("api_key") == credentials.apiKey)
            return true;
        fail(res, 401, "a valid api_key header is required");
        return false;
    }

    // Encodes the expected "username:password" and compares the encoded forms, so no base64
    // decoder is needed.
    bool basic(const httplib::Request& req, httplib::Response& res) const {
        if (req.get_header_value("Authorization") ==
            "Basic " + base64(credentials.username + ":" + credentials.password))
            return true;
        fail(res, 401, "valid basic credentials are required");
        return false;
    }

    // A pet body must be an object with a name and a list of photo URLs.
    static bool validPet(const json& pet) {
        // The order matters: a body that failed to parse is not an object and stops here, and on a
        // const json the [] operator may only be used for a key that contains() has confirmed.
        if (!pet.is_object() || !pet.contains("name") || !pet["name"].is_string() ||
            !pet.contains("photoUrls") || !pet["photoUrls"].is_array())
            return false;
        return !pet.contains("status") ||
               validStatus(pet["status"].get<std::string>(), {"available", "pending", "sold"});
    }

    // Must run once, before the server listens. A pattern has to match the whole path, so
    // "/pet/12/photo" doesn't reach the "/pet/(\d+)" handler, and "/pet/findByStatus" doesn't
    // either because it has no digits there.
    void routes() {
        const std::string base = PetStoreServer::basePath;

        server.Post(base + "/pet", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            // With false as the last argument, malformed JSON gives a discarded value instead of
            // an exception, and validPet then rejects it.
            json pet = json::parse(req.body, nullptr, false);
            if (!validPet(pet))
                return fail(res, 405, "invalid pet");
            std::lock_guard lock(mutex);
            if (!pet.contains("id") || pet["id"].get<std::int64_t>() <= 0)
                pet["id"] = nextPetId;
            // With nextPetId at 3, a body with id 10 moves it to 11, while a body with id 2 leaves
            // it at 3.
            nextPetId = std::max(nextPetId, pet["id"].get<std::int64_t>() + 1);
            // A positive id that is already in use replaces the stored pet. The reply carries the
            // final id, which is how the client learns an assigned one.
            pets[pet["id"]] = pet;
            reply(res, 200, pet);
        });

        server.Put(base + "/pet", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            const json pet = json::parse(req.body, nullptr, false);
            if (!validPet(pet) || !pet.contains("id"))
                return fail(res, 405, "invalid pet");
            std::lock_guard lock(mutex);
            const auto it = pets.find(pet["id"].get<std::int64_t>());
            if (it == pets.end())
                return fail(res, 404, "pet not found");
            // Replaces the whole pet, so properties missing from the body are gone afterwards.
            // Unlike POST, an unknown id is an error and adds nothing.
            it->second = pet;
            reply(res, 200, pet);
        });

        server.Get(base + "/pet/findByStatus", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            // The parameter is repeated for several values: status=available&status=pending gives
            // a count of 2.
            const std::size_t count = req.get_param_value_count("status");
            if (count == 0)
                return fail(res, 400, "status is required");
            std::vector<std::string> wanted;
            for (std::size_t i = 0; i < count; ++i) {
                wanted.push_back(req.get_param_value("status", i));
                // One unknown value rejects the whole request.
                if (!validStatus(wanted.back(), {"available", "pending", "sold"}))
                    return fail(res, 400, "invalid status value");
            }
            json found = json::array();
            std::lock_guard lock(mutex);
            // A pet without a status yields "", which never matches because wanted holds only the
            // three valid values. The map's order makes the result ascend by id.
            for (const auto& [id, pet] : pets)
                if (std::find(wanted.begin(), wanted.end(), pet.value("status", "")) != wanted.end())
                    found.push_back(pet);
            reply(res, 200, found);
        });

        server.Get(base + "/pet/findByTags", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            // Unlike findByStatus, the list arrives in one parameter: tags=calm,shy is split into
            // "calm" and "shy".
            if (req.get_param_value_count("tags") != 1)
                return fail(res, 400, "tags is required once, as a comma-separated list");
            std::vector<std::string> wanted;
            std::stringstream list(req.get_param_value("tags"));
            for (std::string tag; std::getline(list, tag, ',');)
                wanted.push_back(tag);
            json found = json::array();
            std::lock_guard lock(mutex);
            for (const auto& [id, pet] : pets) {
                for (const auto& tag : pet.value("tags", json::array())) {
                    if (std::find(wanted.begin(), wanted.end(), tag.value("name", "")) != wanted.end()) {
                        found.push_back(pet);
                        // Stops at the first match, so a pet with two wanted tags is listed once.
                        break;
                    }
                }
            }
            reply(res, 200, found);
        });

        server.Get(base + R"(/pet/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (!apiKey(req, res))
                return;
            std::lock_guard lock(mutex);
            const auto it = pets.find(idOf(req));
            if (it == pets.end())
                return fail(res, 404, "pet not found");
            // The lock is still held while the reply serializes the stored pet, so another request
            // can't change or delete it halfway.
            reply(res, 200, it->second);
        });

        server.Post(base + R"(/pet/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            // Tests only the start of the header, so a suffix such as "; charset=utf-8" is
            // accepted.
            if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
                return fail(res, 415, "a url-encoded form is expected");
            std::lock_guard lock(mutex);
            const auto it = pets.find(idOf(req));
            if (it == pets.end())
                return fail(res, 404, "pet not found");
            // Fields absent from the form keep their stored values.
            if (req.has_param("name"))
                it->second["name"] = req.get_param_value("name");
            if (req.has_param("status")) {
                if (!validStatus(req.get_param_value("status"), {"available", "pending", "sold"}))
                    return fail(res, 405, "invalid status value");
                it->second["status"] = req.get_param_value("status");
            }
            reply(res, 200, it->second);
        });

        server.Delete(base + R"(/pet/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (!apiKey(req, res))
                return;
            std::lock_guard lock(mutex);
            if (pets.erase(idOf(req)) == 0)
                return fail(res, 404, "pet not found");
            // Keeps the photo map in step with the pets. Orders that name the pet remain.
            photos.erase(idOf(req));
            // 204 means no body, so reply() isn't used.
            res.status = 204;
        });

        server.Post(base + R"(/pet/(\d+)/uploadImage)", [this](const httplib::Request& req,
                                                               httplib::Response& res) {
            if (!bearer(req, res))
                return;
            if (!req.is_multipart_form_data() || !req.has_file("file"))
                return fail(res, 400, "a multipart body with a file part is expected");
            const auto file = req.get_file_value("file");
            // has_file looks up a multipart part by name, so it also finds this text field. The
            // part is optional.
            const std::string metadata =
                req.has_file("additionalMetadata") ? req.get_file_value("additionalMetadata").content : "";
            std::lock_guard lock(mutex);
            if (!pets.count(idOf(req)))
                return fail(res, 404, "pet not found");
            photos[idOf(req)] = {file.filename, file.content};
            // For 4096 bytes named "rex upload.png" with the metadata "front view", the message is
            // "stored 4096 bytes as rex upload.png (front view)".
            reply(res, 200,
                  json{{"code", 200},
                       {"type", file.content_type},
                       {"message", "stored " + std::to_string(file.content.size()) + " bytes as " +
                                       file.filename + (metadata.empty() ? "" : " (" + metadata + ")")}});
        });

        server.Get(base + R"(/pet/(\d+)/photo)", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            std::lock_guard lock(mutex);
            const auto it = photos.find(idOf(req));
            // The same 404 answers an unknown pet and a pet without a photo.
            if (it == photos.end())
                return fail(res, 404, "no photo");
            // The quotes keep a file name with spaces in one piece.
            res.set_header("Content-Disposition", "attachment; filename=\"" + it->second.fileName + "\"");
            res.set_content(it->second.bytes, "application/octet-stream");
        });

        server.Get(base + "/store/inventory", [this](const httplib::Request& req, httplib::Response& res) {
            if (!apiKey(req, res))
                return;
            // Starting from an object makes an empty store answer {} rather than null; the
            // searches start from json::array() for the same reason.
            json counts = json::object();
            std::lock_guard lock(mutex);
            for (const auto& [id, pet] : pets) {
                const std::string status = pet.value("status", "unknown");
                // The first pet of a status starts from 0 and gives 1, the second gives 2.
                // Statuses that no pet has don't appear at all.
                counts[status] = counts.value(status, 0) + 1;
            }
            reply(res, 200, counts);
        });

        server.Post(base + "/store/order", [this](const httplib::Request& req, httplib::Response& res) {
            if (!bearer(req, res))
                return;
            json order = json::parse(req.body, nullptr, false);
            // A missing quantity counts as 0 and is refused, so it is in effect required.
            // is_object() comes first because value() throws on anything else.
            if (!order.is_object() || order.value("quantity", 0) <= 0 ||
                (order.contains("status") &&
                 !validStatus(order["status"].get<std::string>(), {"placed", "approved", "delivered"})))
                return fail(res, 400, "invalid order");
            std::lock_guard lock(mutex);
            // Checked under the same lock that stores the order, so the pet can't be deleted in
            // between.
            if (!order.contains("petId") || !pets.count(order["petId"].get<std::int64_t>()))
                return fail(res, 400, "unknown pet");
            // Overwrites any id in the body, unlike POST /pet, which keeps a positive one.
            order["id"] = nextOrderId++;
            if (!order.contains("status"))
                order["status"] = "placed";
            orders[order["id"]] = order;
            reply(res, 200, order);
        });

        server.Get(base + R"(/store/order/(\d+))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       if (!bearer(req, res))
                           return;
                       std::lock_guard lock(mutex);
                       const auto it = orders.find(idOf(req));
                       if (it == orders.end())
                           return fail(res, 404, "order not found");
                       reply(res, 200, it->second);
                   });

        server.Delete(base + R"(/store/order/(\d+))",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          if (!bearer(req, res))
                              return;
                          std::lock_guard lock(mutex);
                          if (orders.erase(idOf(req)) == 0)
                              return fail(res, 404, "order not found");
                          res.status = 204;
                      });

        server.Get(base + "/store/orders", [this](const httplib::Request& req, httplib::Response& res) {
            // The only route that asks for basic credentials; the others take the bearer token or
            // the API key.
            if (!basic(req, res))
                return;
            if (cookieValue(req, "session").empty())
                return fail(res, 400, "the session cookie is required");
            // The brackets are part of the parameter name. A missing parameter gives an empty
            // string, which switches that filter off below.
            const std::string status = req.get_param_value("filter[status]");
            const std::string petId = req.get_param_value("filter[petId]");
            json found = json::array();
            std::lock_guard lock(mutex);
            for (const auto& [id, order] : orders) {
                if (!status.empty() && order.value("status", "") != status)
                    continue;
                // Compares the ids as text, so "1" matches pet 1 but "01" doesn't.
                if (!petId.empty() && std::to_string(order.value("petId", std::int64_t{0})) != petId)
                    continue;
                found.push_back(order);
            }
            reply(res, 200, found);
        });
    }
};

PetStoreServer::PetStoreServer(Credentials credentials) : m_state(std::make_unique<State>()) {
    m_state->credentials = std::move(credentials);
    m_state->routes();
}

PetStoreServer::~PetStoreServer() {
    // A std::thread that is still joinable when destroyed ends the program, so the thread must be
    // joined before State goes away.
    stop();
}

// Binds on the caller's thread, so the port or the failure is known before the serving thread
// starts. Call it again only after stop(): assigning to a thread that is still joinable ends the
// program.
int PetStoreServer::start(int port) {
    int bound = -1;
    if (port == 0)
        bound = m_state->server.bind_to_any_port("127.0.0.1");
    else if (m_state->server.bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound < 0)
        return -1;
    m_state->thread = std::thread([this] { m_state->server.listen_after_bind(); });
    return bound;
}

void PetStoreServer::stop() {
    // Not joinable before start() or after an earlier stop(), so extra calls do nothing.
    if (m_state->thread.joinable()) {
        // Must come before join(): it makes listen_after_bind() return, and without it the join
        // would wait forever.
        m_state->server.stop();
        m_state->thread.join();
    }
}
