#pragma once
// The window's search on the link: each port at each rate, a probe, and the first module that
// answers it (an exception reply counts: a module answered). A trial lasts only as long as
// the probe's answer time, since the link hears a reply as soon as it is complete.

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Work.h"

namespace kx72::commission {

class ModuleLink;

struct SearchOptions {
    std::vector<int> ports;           // empty: 1..16
    std::vector<std::int32_t> rates;  // empty: the window's list that a port can be opened at
};

struct SearchTrial {
    int port = 0;
    std::int32_t rate = 0;
    bool opened = false;
    bool answered = false;
};

struct SearchResult {
    std::optional<int> port;
    std::optional<std::int32_t> rate;
    std::optional<int> address;  // the station address the module reported
    std::vector<SearchTrial> trials;
    bool found() const { return port.has_value(); }
    QJsonObject json(const QString& device) const;  // "port", "device", "baud", "address"
};

// The default rates: those of the window's search that a port can be opened at.
std::vector<std::int32_t> DefaultSearchRates();

// Runs the search over the link's port object; trial is told of each trial as it ends. The
// port is left closed when nothing answered, and open at the rate found otherwise.
Work<SearchResult> Search(ModuleLink& link, SearchOptions options,
                          std::function<void(const SearchTrial&)> trial = {});

}  // namespace kx72::commission
