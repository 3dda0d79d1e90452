/*
 * Prints a Value by visiting the kind it holds, and goes into nested maps with the same visitor
 * and stream.
 */
#include "channel/value.h"

#include <sstream>

namespace quorlin::channel {

namespace {

struct Describer {
    std::ostringstream& out;

    void operator()(std::monostate) const { out << "null"; }
    void operator()(bool v) const { out << (v ? "true" : "false"); }
    // The suffix tells the integer kinds from each other and from doubles: a 32-bit 5 prints as
    // 5i32, the double 5.0 as 5.
    void operator()(std::int32_t v) const { out << v << "i32"; }
    void operator()(std::int64_t v) const { out << v << "i64"; }
    void operator()(double v) const { out << v; }
    void operator()(const std::string& v) const { out << '"' << v << '"'; }
    void operator()(const Bytes& v) const { out << "bytes[" << v.size() << "]"; }
    void operator()(const ValueMap& v) const
    {
        out << '{';
        bool first = true;
        // std::map iterates in key order, so the text does not depend on insertion order, as in
        // {"a": 5i32, "b": null}.
        for (const auto& [key, item] : v) {
            out << (first ? "" : ", ") << '"' << key << "\": ";
            std::visit(*this, item.storage());
            first = false;
        }
        out << '}';
    }
};

} // namespace

std::string describe(const Value& value)
{
    std::ostringstream out;
    std::visit(Describer{out}, value.storage());
    return out.str();
}

} // namespace quorlin::channel
