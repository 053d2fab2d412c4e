/*
 * Classifies waypoints by what follows them and gives a whole path one mode. Node::Awake logs
 * missing neighbours and sets nodeState by whether the next object carries a WaysControl;
 * VehiclePath::Start copies the first child's mode to its siblings.
 */
#include "traffic/node.hpp"

#include "platform/log.hpp"
#include "traffic/ways_control.hpp"

namespace game {

GANGCITY_DESCRIBE(Node, engine::Behaviour) {
    using T = Node;
    t.Field("previousNode", &T::previousNode)
        .Field("nextNode", &T::nextNode)
        .Field("widthDistance", &T::widthDistance)
        .Field("trafficMode", &T::trafficMode)
        .Field("nodeState", &T::nodeState)
        .Field("mode", &T::mode)
        .Field("parentPath", &T::parentPath)
        .Field("trafficNode", &T::trafficNode);
}

GANGCITY_DESCRIBE(VehiclePath, engine::Behaviour) { t.Field("firstNode", &VehiclePath::firstNode); }

void Node::Awake() {
    if (!previousNode) engine::Log::Error("previousNode is missing on : {} Node {}", parentPath, gameObject().name);
    if (!nextNode) {
        engine::Log::Error("NextNode is missing on : {} Node {}", parentPath, gameObject().name);
        // Without a next node there is nothing to classify, so nodeState keeps the value it had.
        return;
    }
    nodeState = nextNode->GetComponent<WaysControl>() ? "NextPoint" : "PreviousPoint";
}

void VehiclePath::Start() {
    if (transform().childCount() == 0) return;
    firstNode = &transform().GetChild(0)->gameObject();
    const Node* first = firstNode->GetComponent<Node>();
    // Only the first child is asked for the mode; if it has no Node, the other children keep their
    // own.
    if (!first) return;
    const std::string mode = first->mode;
    for (engine::Transform* child : transform().children())
        if (Node* node = child->gameObject().GetComponent<Node>()) node->mode = mode;
}

}  // namespace game
