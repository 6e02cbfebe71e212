/*
 * Keeps settings copy-on-write: a write allocates the data first, or clones it while others share
 * it.
 */
#include <VessaNetwork/VSslConfiguration.h>

const VSslConfiguration::Data& VSslConfiguration::emptyData() {
    static const Data empty;
    return empty;
}

VSslConfiguration::Data& VSslConfiguration::mutableData() {
    if (!d)
        d = std::make_shared<Data>();
    else if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
    return *d;
}
