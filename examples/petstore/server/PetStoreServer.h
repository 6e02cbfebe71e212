// An in-memory server of the pet store description (examples/petstore/openapi.yaml), listening on
// 127.0.0.1 in a thread of its own. The demo and the example's tests talk to it over real sockets.
// Thread-safety: start() and stop() from one thread; the handlers lock the store themselves.
#pragma once

#include <memory>
#include <string>

class PetStoreServer {
public:
    struct Credentials {
        std::string bearerToken = "demo-token";
        std::string apiKey = "demo-key";
        std::string username = "demo";
        std::string password = "demo-password";
    };

    explicit PetStoreServer(Credentials credentials);
    PetStoreServer() : PetStoreServer(Credentials{}) {}
    ~PetStoreServer();
    PetStoreServer(const PetStoreServer&) = delete;
    PetStoreServer& operator=(const PetStoreServer&) = delete;

    // Binds 127.0.0.1 on a free port (or the given one) and serves in the background. Returns the
    // port, or -1 when it cannot bind.
    int start(int port = 0);
    void stop();
    // The base path every operation lives under, as the description's default server gives it.
    static constexpr const char* basePath = "/v2";

private:
    struct State;
    std::unique_ptr<State> m_state;
};
