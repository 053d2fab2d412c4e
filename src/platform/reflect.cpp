/*
 * Implements the conversions between reflected values and plain types, and the lookup of fields
 * and operations by name or key. AsInt leans on AsDouble for non-text values, and AsBool on AsInt,
 * so a refusal lower down passes up as nullopt. Lookups follow the base pointers up to the empty
 * Behaviour description.
 */
#include "platform/reflect.hpp"

#include <fmt/format.h>

#include <cmath>

namespace engine {

std::string ToText(const Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) return "";
            else if constexpr (std::is_same_v<X, bool>) return x ? "true" : "false";
            else if constexpr (std::is_same_v<X, std::string>) return x;
            else return fmt::format("{}", x);
        },
        v);
}

std::optional<double> AsDouble(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) {
        double d = 0;
        const char* end = s->data() + s->size();
        auto [ptr, ec] = std::from_chars(s->data(), end, d);
        // The whole text must be used up: "2.5" gives 2.5, while "2.5x" gives nullopt.
        if (ec == std::errc() && ptr == end && !s->empty()) return d;
    }
    return std::nullopt;
}

std::optional<int> AsInt(const Value& v) {
    // Text is parsed as an integer directly, so the string "2.0" is refused although the double
    // 2.0 gives 2.
    if (auto* s = std::get_if<std::string>(&v)) {
        int i = 0;
        const char* end = s->data() + s->size();
        auto [ptr, ec] = std::from_chars(s->data(), end, i);
        if (ec == std::errc() && ptr == end && !s->empty()) return i;
        return std::nullopt;
    }
    auto d = AsDouble(v);
    // NaN fails the floor comparison and infinities fail the range tests. The range must hold
    // before the cast, which is undefined for a double that does not fit an int.
    if (!d || std::floor(*d) != *d || *d < -2147483648.0 || *d > 2147483647.0) return std::nullopt;
    return static_cast<int>(*d);
}

std::optional<bool> AsBool(const Value& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* s = std::get_if<std::string>(&v)) {
        if (*s == "true" || *s == "True" || *s == "1") return true;
        if (*s == "false" || *s == "False" || *s == "0") return false;
        return std::nullopt;
    }
    // Any whole number other than zero is true, but 0.5 is refused because AsInt takes no
    // fractions. Text never gets here, so "2" gives nullopt while the int 2 gives true.
    if (auto i = AsInt(v)) return *i != 0;
    return std::nullopt;
}

std::string AsString(const Value& v) { return ToText(v); }

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    // Starting at the most derived class lets its field hide one of the same name in a base.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view opName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const OpInfo& o : t->ops)
            if (o.name == opName) return &o;
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(const OpKey& key) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const OpInfo& o : t->ops)
            if (!o.key.empty() && o.key == key) return &o;
    return nullptr;
}

const TypeInfo& TypeInfo::Empty() {
    // The null base ends the lookup loops. Being a function-local static, it is built on first
    // use, whichever description asks for it first.
    static const TypeInfo info{"Behaviour", nullptr, {}, {}};
    return info;
}

const TypeInfo& Behaviour::StaticType() { return TypeInfo::Empty(); }

}  // namespace engine
