/*
 * Stores, finds and removes secrets through libsecret's blocking calls. Store, Lookup and Clear
 * each run IsAvailable first, which puts up to two questions to the session bus through
 * BusAnswers, and then address the item by the same two attributes under one schema. Text goes to
 * libsecret as UTF-8, and errors are freed and folded into the bool result.
 */
#include "WSecretStore.h"

#include <cstdlib>
#include <cstring>
#include <libsecret/secret.h>

namespace {
const char* const kServiceName = "org.freedesktop.secrets";
const gint kBusTimeoutMs = 3000;

// Built once and kept until the program ends, so the pointer stays good between calls. With
// SECRET_SCHEMA_NONE the schema name takes part in matching: a changed name would leave stored
// secrets unfound.
const SecretSchema* Schema()
{
    static const SecretSchema schema = [] {
        SecretSchema s;
        // The zeroed entries after the two attributes end the list for libsecret.
        std::memset(&s, 0, sizeof s);
        s.name = "org.orvalon.Tenorfield.Setting";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"settings_key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Asks the bus one question about the service's name; false on any failure.
bool BusAnswers(GDBusConnection* bus, const char* method, bool listReply)
{
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    method, listReply ? nullptr : g_variant_new("(s)", kServiceName), nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    bool found = false;
    if (listReply) {
        GVariantIter* names = nullptr;
        const gchar* name = nullptr;
        g_variant_get(reply, "(as)", &names);
        // "&s" lends a pointer into the reply, so the reply is released only after the search.
        while (!found && g_variant_iter_next(names, "&s", &name))
            found = std::strcmp(name, kServiceName) == 0;
        g_variant_iter_free(names);
    } else {
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        found = owned;
    }
    g_variant_unref(reply);
    return found;
}
} // namespace

bool WSecretStore::IsAvailable()
{
    // Without an address GLib would try to start a bus of its own; we never want that.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == 0)
        return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    // An owned name means a running service. The second question is asked only when the first
    // gives no or fails, and finds a service the bus can start on demand.
    const bool available = BusAnswers(bus, "NameHasOwner", false) || BusAnswers(bus, "ListActivatableNames", true);
    g_object_unref(bus);
    return available;
}

bool WSecretStore::Store(const SString& settingsKey, const SString& name, const SString& secret)
{
    if (!IsAvailable())
        return false;
    const std::string key = settingsKey.ToUTF8(), value = name.ToUTF8(), text = secret.ToUTF8();
    const std::string label = "Tenorfield " + value;
    GError* error = nullptr;
    // An item with the same two attributes is replaced. The last nullptr ends the attribute list.
    const gboolean ok =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &error,
                                   "settings_key", key.c_str(), "name", value.c_str(), nullptr);
    g_clear_error(&error);
    return ok;
}

bool WSecretStore::Lookup(const SString& settingsKey, const SString& name, SString& secret)
{
    if (!IsAvailable())
        return false;
    const std::string key = settingsKey.ToUTF8(), value = name.ToUTF8();
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "settings_key", key.c_str(), "name",
                                               value.c_str(), nullptr);
    g_clear_error(&error);
    // Null stands for both no match and an error; the caller's secret then stays as it was.
    if (found == nullptr)
        return false;
    secret = SString::FromUTF8(found);
    secret_password_free(found);
    return true;
}

bool WSecretStore::Clear(const SString& settingsKey, const SString& name)
{
    if (!IsAvailable())
        return true; // nothing can be stored where no service runs
    const std::string key = settingsKey.ToUTF8(), value = name.ToUTF8();
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "settings_key", key.c_str(), "name", value.c_str(), nullptr);
    // The call itself returns false when nothing matched, which counts as success here, so the
    // error decides. It must be read before g_clear_error sets it to null.
    const bool ok = error == nullptr;
    g_clear_error(&error);
    return ok;
}
