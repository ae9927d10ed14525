/*
 * Gives connection states and disconnect causes a fixed text, and converts between degrees about
 * the z axis and quaternions. The texts are string literals, so a caller may keep the pointer. The
 * two conversions undo each other up to float rounding and whole turns: an angle comes back
 * between -180 and 180.
 */
#include "sdk/room/RoomTypes.h"

#include <cmath>
#include <numbers>

namespace sdk::room {

const char* ConnectionStateName(ConnectionState state) {
    switch (state) {
        case ConnectionState::Disconnected:
            return "Disconnected";
        case ConnectionState::Connecting:
            return "Connecting";
        case ConnectionState::ConnectedToMaster:
            return "ConnectedToMaster";
        case ConnectionState::JoiningLobby:
            return "JoiningLobby";
        case ConnectionState::InLobby:
            return "JoinedLobby";
        case ConnectionState::JoiningRoom:
            return "Joining";
        case ConnectionState::InRoom:
            return "Joined";
        case ConnectionState::LeavingRoom:
            return "Leaving";
        case ConnectionState::Rejoining:
            return "Rejoining";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler that
    // checks enum switches can point out a state without a name.
    return "Unknown";
}

const char* DisconnectCauseName(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::None:
            return "None";
        case DisconnectCause::ClientDisconnect:
            return "ClientDisconnect";
        case DisconnectCause::ConnectFailed:
            return "ConnectFailed";
        case DisconnectCause::ServerTimeout:
            return "ServerTimeout";
        case DisconnectCause::ClientTimeout:
            return "ClientTimeout";
        case DisconnectCause::ClosedByServer:
            return "ClosedByServer";
        case DisconnectCause::ConnectionLost:
            return "ConnectionLost";
        case DisconnectCause::ProtocolVersion:
            return "ProtocolVersion";
        case DisconnectCause::ProtocolError:
            return "ProtocolError";
        case DisconnectCause::ServerFull:
            return "ServerFull";
        case DisconnectCause::TooFast:
            return "TooFast";
    }
    return "Unknown";
}

// A quaternion holds half the angle, hence 360 and not 180: 90 degrees gives pi/4, so z and w are
// both about 0.7071.
Quaternion RotationZ(float degrees) {
    double half = degrees * std::numbers::pi / 360.0;
    return {0, 0, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

// For a turn about z alone, siny and cosy are the sine and cosine of the full angle, and atan2
// finds the quadrant. 270 degrees has z 0.7071 and w -0.7071, so siny is -1, cosy 0 and the result
// -90.
float RotationZDegrees(const Quaternion& rotation) {
    // The z angle of any rotation, from its quaternion (yaw about z).
    double siny = 2.0 * (rotation.w * rotation.z + rotation.x * rotation.y);
    double cosy = 1.0 - 2.0 * (rotation.y * rotation.y + rotation.z * rotation.z);
    return static_cast<float>(std::atan2(siny, cosy) * 180.0 / std::numbers::pi);
}

}  // namespace sdk::room
