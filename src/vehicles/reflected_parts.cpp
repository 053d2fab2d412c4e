/*
 * Finds behaviours and reads, writes or calls their members by name, using the type information
 * instead of C++ types. Call, Get and Set accept null, so a search result can be passed on
 * untested and an absent part turns into a skipped step. Required, InScene, Call and Get report
 * what they miss through one set kept per engine, while On, InParents and Set fail silently.
 * Object references travel as names, which Referenced and ReferencedChild resolve back to objects.
 */
#include "vehicles/reflected_parts.hpp"

#include <set>
#include <string>

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/log.hpp"
#include "platform/per_engine.hpp"

namespace game::reflected {

namespace {

// What each engine has reported missing, so a step that runs every frame says it once.
engine::PerEngine<std::set<std::string>> reported;

// The whole text is the key, so two objects lacking the same class give two lines, while the same
// object asked again gives none.
void ReportMissing(std::string line) {
    if (reported.get().insert(line).second) engine::Log::Info("{}", line);
}

bool IsOfType(const engine::Behaviour& behaviour, std::string_view type) {
    // Walking up the bases lets a derived behaviour answer to the name of its base class.
    for (const engine::TypeInfo* t = &behaviour.Type(); t; t = t->base)
        if (t->name == type) return true;
    return false;
}

// Searches depth first: the root wins over its descendants, and a child's whole subtree is
// searched before the next sibling.
engine::GameObject* FindNamed(engine::GameObject& root, std::string_view name) {
    if (root.name == name) return &root;
    for (engine::Transform* child : root.transform().children())
        if (engine::GameObject* found = FindNamed(child->gameObject(), name)) return found;
    return nullptr;
}

}  // namespace

engine::Behaviour* On(const engine::GameObject& object, std::string_view type) {
    // A behaviour already marked for destruction can still be in the list, so it is passed over.
    // The result is a raw pointer that does not keep the behaviour alive.
    for (const auto& behaviour : object.behaviours())
        if (behaviour && !behaviour->IsDestroyRequested() && IsOfType(*behaviour, type)) return behaviour.get();
    return nullptr;
}

engine::Behaviour* InParents(const engine::GameObject& object, std::string_view type) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent())
        if (engine::Behaviour* found = On(t->gameObject(), type)) return found;
    return nullptr;
}

engine::Behaviour* Required(const engine::GameObject& object, std::string_view type) {
    engine::Behaviour* found = On(object, type);
    if (!found) ReportMissing(fmt::format("{} has no {}", object.name, type));
    return found;
}

engine::Behaviour* InScene(std::string_view type) {
    engine::Engine& engine = engine::Engine::Current();
    // A match in the active scene wins over one in the persistent scene.
    for (engine::Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (engine::GameObject* object : scene->Objects())
            if (engine::Behaviour* found = On(*object, type)) return found;
    ReportMissing(fmt::format("the scene has no {}", type));
    return nullptr;
}

bool Call(engine::Behaviour* behaviour, std::string_view op, const std::vector<engine::Value>& args) {
    if (!behaviour) return false;
    // The most derived class is searched first, so its operation hides a base one of equal name
    // and argument count. A different count is passed over and ends up reported as missing. The
    // operation's own result is dropped; only its success is returned.
    for (const engine::TypeInfo* t = &behaviour->Type(); t; t = t->base)
        for (const engine::OpInfo& info : t->ops)
            if (info.name == op && info.arity == args.size()) return info.call(*behaviour, args).has_value();
    ReportMissing(fmt::format("{} has no operation {}", behaviour->Type().name, op));
    return false;
}

std::optional<engine::Value> Get(const engine::Behaviour* behaviour, std::string_view field) {
    if (!behaviour) return std::nullopt;
    const engine::FieldInfo* info = behaviour->Type().FindField(field);
    if (!info) {
        ReportMissing(fmt::format("{} has no field {}", behaviour->Type().name, field));
        return std::nullopt;
    }
    return info->get(*behaviour);
}

bool Set(engine::Behaviour* behaviour, std::string_view field, const engine::Value& value) {
    if (!behaviour) return false;
    const engine::FieldInfo* info = behaviour->Type().FindField(field);
    // A field may have no setter, in which case the write is refused.
    return info && info->set && info->set(*behaviour, value);
}

bool Flag(const engine::Behaviour* behaviour, std::string_view field) {
    const std::optional<engine::Value> value = Get(behaviour, field);
    return value && engine::AsBool(*value).value_or(false);
}

bool AddToCounter(engine::Behaviour* behaviour, std::string_view field, int delta) {
    const std::optional<engine::Value> value = Get(behaviour, field);
    // A field that does not read as an int is left unwritten. A counter at 3 with a delta of 2 is
    // written back as 5.
    const std::optional<int> current = value ? engine::AsInt(*value) : std::nullopt;
    return current && Set(behaviour, field, *current + delta);
}

namespace {

std::string ReferenceName(const engine::Behaviour* behaviour, std::string_view field) {
    const std::optional<engine::Value> value = Get(behaviour, field);
    if (!value) return {};
    std::string name = engine::AsString(*value);
    // An unset reference reads as the text "null", so an object really named that cannot be
    // reached through a reference field.
    return name == "null" ? std::string() : name;
}

}  // namespace

engine::GameObject* Referenced(const engine::Behaviour* behaviour, std::string_view field) {
    const std::string name = ReferenceName(behaviour, field);
    return name.empty() ? nullptr : engine::Engine::Current().FindObject(name);
}

engine::GameObject* ReferencedChild(const engine::Behaviour* behaviour, std::string_view field,
                                    engine::GameObject& root) {
    const std::string name = ReferenceName(behaviour, field);
    // Searching only under root picks the right object when several in the scene share the name.
    return name.empty() ? nullptr : FindNamed(root, name);
}

}  // namespace game::reflected
