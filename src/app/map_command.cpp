#include "app/map_command.hpp"

#include <ostream>

namespace game::app {

int RunMapCommand(const MapOptions& options, std::ostream& err) {
    err << "gangcity map: the city renderer is not part of this build yet (" << options.out << " not written)\n";
    return 1;
}

}  // namespace game::app
