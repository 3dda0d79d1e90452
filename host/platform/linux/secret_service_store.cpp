#include "host/platform/linux/secret_service_store.h"

#include <libsecret/secret.h>

namespace quorlin::host::secret_service {

namespace {

// No schema name is matched, so items stored by other tools with the same two
// attributes (for example with secret-tool) are found as well.
const SecretSchema* schema()
{
    static const SecretSchema quorlinSchema = {
        "org.quorlin.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &quorlinSchema;
}

constexpr const char* applicationName = "Quorlin";

} // namespace

std::string lookup(const std::string& name)
{
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "application",
                                                            applicationName, "name", name.c_str(),
                                                            nullptr);
    if (error)
        g_error_free(error);
    if (!value)
        return {};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string result(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return result;
}

bool store(const std::string& name, const std::string& value)
{
    const std::string label = std::string(applicationName) + "/" + name;
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr, &error, "application",
        applicationName, "name", name.c_str(), nullptr);
    secret_value_unref(secret);
    if (error)
        g_error_free(error);
    return stored && !error;
}

} // namespace quorlin::host::secret_service
