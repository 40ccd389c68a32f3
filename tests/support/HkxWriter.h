// Physics packfiles (".hkx" binary, ".hk.xml" XML) from a short text
// description, for tests and the demo's data (tools/hkxwrite).
//
// The description is read line by line; '#' starts a comment. Lengths are
// metres, angles degrees, and every place is in world space.
//   system <name> [asleep]              starts a physics system; bodies before any go into one named "system".
//                                       A system is active (its moving bodies start awake) unless asleep.
//   body <name> <shape> [settings]      a rigid body
//     shapes:   sphere <r> | box <hx> <hy> <hz> | capsule <ax ay az> <bx by bz> <r>
//               | cylinder <ax ay az> <bx by bz> <r> | plane <nx ny nz> <hx hy hz> (through the body's origin)
//     settings: at <x y z> | shifted <x y z> (the shape within its body) | turn <ax ay az> <angle> | velocity <x y z> | mass <m> | motion fixed|keyframed|dynamic|thinbox
//               | friction <f> | restitution <r> | filter <32-bit word, decimal or 0x hexadecimal>
//     A body is dynamic with mass 1 unless told otherwise; a moving body's
//     inertia comes from its shape's volume. Boxes and cylinders get the
//     kit's default convex radius.
//   hinge <name> <body A> <body B|world> pivot <x y z> axis <x y z> [limits <min> <max>]
//   ballsocket <name> <body A> <body B|world> pivot <x y z>
//   spring <name> <body A> <body B|world> <x y z> <x y z>  (rest length: the distance between the two points)
#pragma once

#include "hkPackfileSerialize.h"

#include <deque>
#include <string>

namespace HkxWriter {

enum class Format { kBinary, kBinaryBigEndian, kXml };

// A described file: the root-level container and the names its bodies and joints point to.
struct Scene {
    std::deque<std::string> names;  // declared first: outlives the objects
    hkRootLevelContainer root;
};

// False with the line number and the fault in error.
bool Describe(const std::string& description, Scene& scene, std::string& error);

// XML for a name containing ".hk.xml", binary otherwise.
Format FormatForName(const std::string& path);

// Writes the file whole or not at all, through a temporary file beside it.
bool Write(const hkRootLevelContainer& root, const std::string& path, Format format, std::string& error);

} // namespace HkxWriter
