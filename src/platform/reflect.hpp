#pragma once

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/game_object.hpp"
#include "platform/object.hpp"

namespace engine {

/// A reflected value: what scripts and tools read from fields and pass to operations.
using Value = std::variant<std::monostate, bool, int, float, double, std::string>;

/// Readable text of a value ("true", "12", "0.5", the string itself; "" for none).
[[nodiscard]] std::string ToText(const Value& v);

/// Coercions used for fields and arguments: numbers convert among themselves, text parses ("1", "2.5",
/// "true"/"false"). Nullopt when the value does not fit.
[[nodiscard]] std::optional<bool> AsBool(const Value& v);
[[nodiscard]] std::optional<int> AsInt(const Value& v);
[[nodiscard]] std::optional<double> AsDouble(const Value& v);
[[nodiscard]] std::string AsString(const Value& v);

struct FieldInfo {
    std::string name;
    std::function<Value(const Behaviour&)> get;
    /// Null for read-only fields (references).
    std::function<bool(Behaviour&, const Value&)> set;
};

struct OpInfo {
    std::string name;
    std::size_t arity = 0;
    OpKey key;  // empty for operations with arguments or results
    /// Calls the operation; nullopt when an argument does not convert.
    std::function<std::optional<Value>(Behaviour&, const std::vector<Value>&)> call;
};

/// The reflected description of a behaviour class: its public fields and operations by name, as the
/// game spells them. Scripts and tools read and call through it; delayed-call logs name operations by it.
class TypeInfo {
public:
    std::string name;
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    /// Searches this class, then its bases.
    [[nodiscard]] const FieldInfo* FindField(std::string_view fieldName) const;
    [[nodiscard]] const OpInfo* FindOp(std::string_view opName) const;
    [[nodiscard]] const OpInfo* FindOp(const OpKey& key) const;

    static const TypeInfo& Empty();
};

namespace reflect_detail {

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename F>
Value ToValue(const F& f) {
    if constexpr (std::is_same_v<F, bool>) {
        return f;
    } else if constexpr (std::is_enum_v<F>) {
        return static_cast<int>(f);
    } else if constexpr (std::is_integral_v<F>) {
        return static_cast<int>(f);
    } else if constexpr (std::is_same_v<F, float>) {
        return f;
    } else if constexpr (std::is_same_v<F, double>) {
        return f;
    } else if constexpr (std::is_convertible_v<F, std::string>) {
        return std::string(f);
    } else if constexpr (IsVector<F>::value) {
        // A list reads as how many entries it holds; it cannot be written by name.
        return static_cast<int>(f.size());
    } else if constexpr (IsRef<F>::value) {
        auto* target = f.get();
        if (!target) return std::string("null");
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(target)>>, GameObject>)
            return target->name;
        else
            return target->gameObject().name;
    } else {
        static_assert(sizeof(F) == 0, "this field type cannot be reflected");
    }
}

template <typename F>
std::optional<F> FromValue(const Value& v) {
    if constexpr (std::is_same_v<F, bool>) {
        return AsBool(v);
    } else if constexpr (std::is_enum_v<F>) {
        if (auto i = AsInt(v)) return static_cast<F>(*i);
        return std::nullopt;
    } else if constexpr (std::is_integral_v<F>) {
        if (auto i = AsInt(v)) return static_cast<F>(*i);
        return std::nullopt;
    } else if constexpr (std::is_floating_point_v<F>) {
        // NaN and infinities are no value a field or an operation takes, and a double beyond the range
        // of F cannot be converted to it.
        auto d = AsDouble(v);
        if (!d || !std::isfinite(*d) || std::fabs(*d) > static_cast<double>(std::numeric_limits<F>::max()))
            return std::nullopt;
        return static_cast<F>(*d);
    } else if constexpr (std::is_same_v<F, std::string>) {
        return AsString(v);
    } else {
        return std::nullopt;
    }
}

template <typename F>
inline constexpr bool kSettable = std::is_arithmetic_v<F> || std::is_enum_v<F> || std::is_same_v<F, std::string>;

}  // namespace reflect_detail

/// Fills a TypeInfo for class T; used inside a class's description (see GANGCITY_DESCRIBE).
template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    static TypeInfo Build(const char* name, const TypeInfo* base, void (*describe)(TypeBuilder<T>&)) {
        TypeInfo info;
        info.name = name;
        info.base = base;
        TypeBuilder<T> builder(info);
        describe(builder);
        return info;
    }

    /// A public data member, by the name the game gives it.
    template <typename F>
    TypeBuilder& Field(std::string fieldName, F T::*member) {
        FieldInfo f;
        f.name = std::move(fieldName);
        f.get = [member](const Behaviour& b) { return reflect_detail::ToValue(static_cast<const T&>(b).*member); };
        if constexpr (reflect_detail::kSettable<F>) {
            f.set = [member](Behaviour& b, const Value& v) {
                auto converted = reflect_detail::FromValue<F>(v);
                if (!converted) return false;
                static_cast<T&>(b).*member = *converted;
                return true;
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A public operation, by the name the game gives it. Arguments and results of the reflectable kinds.
    template <typename R, typename... A>
    TypeBuilder& Op(std::string opName, R (T::*op)(A...)) {
        OpInfo o;
        o.name = std::move(opName);
        o.arity = sizeof...(A);
        if constexpr (sizeof...(A) == 0 && std::is_void_v<R>) o.key = OpKey::Of(op);
        o.call = [op](Behaviour& b, const std::vector<Value>& args) -> std::optional<Value> {
            return CallWith<R, A...>(static_cast<T&>(b), op, args, std::index_sequence_for<A...>{});
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }
    /// A public query (const operation).
    template <typename R, typename... A>
    TypeBuilder& Op(std::string opName, R (T::*op)(A...) const) {
        OpInfo o;
        o.name = std::move(opName);
        o.arity = sizeof...(A);
        o.call = [op](Behaviour& b, const std::vector<Value>& args) -> std::optional<Value> {
            return CallWith<R, A...>(static_cast<const T&>(b), op, args, std::index_sequence_for<A...>{});
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

private:
    template <typename R, typename... A, typename Self, typename Op, std::size_t... I>
    static std::optional<Value> CallWith(Self& self, Op op, const std::vector<Value>& args,
                                         std::index_sequence<I...>) {
        if (args.size() != sizeof...(A)) return std::nullopt;
        std::tuple<std::optional<std::decay_t<A>>...> converted{
            reflect_detail::FromValue<std::decay_t<A>>(args[I])...};
        if (!(std::get<I>(converted).has_value() && ...)) return std::nullopt;
        if constexpr (std::is_void_v<R>) {
            (self.*op)(*std::get<I>(converted)...);
            return Value{};
        } else {
            return reflect_detail::ToValue((self.*op)(*std::get<I>(converted)...));
        }
    }

    TypeInfo& info_;
};

}  // namespace engine

/// In a behaviour class's body: declares its reflected type. Ends in `public:`.
#define GANGCITY_TYPE(Class)                                                            \
public:                                                                                 \
    static const ::engine::TypeInfo& StaticType();                                      \
    const ::engine::TypeInfo& Type() const override { return StaticType(); }            \
                                                                                        \
public:

/// In the class's source file, followed by a block that fills `t` (a TypeBuilder<Class>&).
#define GANGCITY_DESCRIBE(Class, Base)                                                            \
    static void GangcityDescribe_##Class(::engine::TypeBuilder<Class>& t);                        \
    const ::engine::TypeInfo& Class::StaticType() {                                               \
        static const ::engine::TypeInfo info =                                                    \
            ::engine::TypeBuilder<Class>::Build(#Class, &Base::StaticType(), &GangcityDescribe_##Class); \
        return info;                                                                              \
    }                                                                                             \
    static void GangcityDescribe_##Class([[maybe_unused]] ::engine::TypeBuilder<Class>& t)
