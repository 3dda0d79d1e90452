/*
 * Turns each request into an asynchronous libsecret call that carries its own heap-allocated
 * callback. lookup() and store() return without waiting; the matching finish function later takes
 * the callback back, collects the outcome and runs it. Both kinds of call share one cancellable,
 * which the destructor cancels. The callback data holds the caller's function and no pointer to
 * the store, so it can still be used after the store is gone.
 */
#include "host/platform/linux/secret_service_store.h"

#include <memory>

#include <libsecret/secret.h>

namespace quorlin::host {

namespace {

// No schema name is matched, so items stored by other tools with the same two
// attributes (for example with secret-tool) are found as well.
const SecretSchema* schema()
{
    static const SecretSchema quorlinSchema = {"org.quorlin.Secret",
                                               SECRET_SCHEMA_DONT_MATCH_NAME,
                                               {
                                                   {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                                   {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                                   {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                               },
                                               0,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr,
                                               nullptr};
    return &quorlinSchema;
}

constexpr const char* applicationName = "Quorlin";

// What a call's callback needs; owned by the call until it reports.
template <typename Result>
struct Call {
    std::function<void(Result)> done;
};

void onLookedUp(GObject*, GAsyncResult* result, gpointer data)
{
    // Takes back ownership of the object allocated in lookup(), so it is freed when this function
    // ends, after `done` has run.
    const std::unique_ptr<Call<std::string>> call(static_cast<Call<std::string>*>(data));
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_finish(result, &error);
    // The error's details are dropped: a failure, a cancelled call and a missing item all leave
    // `value` null and report "".
    g_clear_error(&error);
    std::string secret;
    if (value) {
        // The length comes with the bytes, so a secret with a null byte inside is not cut short.
        gsize length = 0;
        if (const gchar* bytes = secret_value_get(value, &length))
            secret.assign(bytes, length);
        secret_value_unref(value);
    }
    call->done(std::move(secret));
}

void onStored(GObject*, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Call<bool>> call(static_cast<Call<bool>*>(data));
    GError* error = nullptr;
    const gboolean stored = secret_password_store_finish(result, &error);
    const bool failed = error != nullptr;
    g_clear_error(&error);
    call->done(stored && !failed);
}

} // namespace

SecretServiceStore::SecretServiceStore() : cancellable_(g_cancellable_new()) {}

SecretServiceStore::~SecretServiceStore()
{
    // Cancelling does not wait: the callbacks run later from the main context, and calls still
    // running keep their own reference to the cancellable.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
}

void SecretServiceStore::lookup(const std::string& name, std::function<void(std::string)> done)
{
    // The attributes are a variadic list of names and values that the final null ends; the names
    // must be those in the schema.
    secret_password_lookup(schema(), cancellable_, onLookedUp, new Call<std::string>{std::move(done)}, "application",
                           applicationName, "name", name.c_str(), nullptr);
}

void SecretServiceStore::store(const std::string& name, const std::string& value, std::function<void(bool)> done)
{
    const std::string label = std::string(applicationName) + "/" + name;
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, cancellable_, onStored,
                                 new Call<bool>{std::move(done)}, "application", applicationName, "name", name.c_str(),
                                 nullptr);
    // The store call holds its own reference to the secret, so this one can be released while it
    // is still running.
    secret_value_unref(secret);
}

} // namespace quorlin::host
