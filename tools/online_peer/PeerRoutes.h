// The route groups of the online peer. Each group adds its routes to the table in
// a file of its own; main adds every group at start.
#pragma once

#include "PeerHttp.h"

#include <string>

namespace online_peer {

struct Options {
    // The folder whose files the fixture routes serve.
    std::string root;
};

// "GET /<path>": the file <root>/<path>, for any path that stays inside the root.
void AddFixtureRoutes(RouteTable& routes, const Options& options);

// The store's login form and pages of fixture answers below "/store/tnr/" (see
// StoreRoutes.cpp).
void AddStoreRoutes(RouteTable& routes, const Options& options);

} // namespace online_peer
