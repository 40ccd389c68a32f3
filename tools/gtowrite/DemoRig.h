// The demo's behaviour rigs, built from the skinned models' own skeletons and
// boxes so that each part lies where its box is drawn: the column (rig 1,
// three blocks on cone-twist joints) and the character (rig 2, trunk, head,
// two arms and two legs on cone-twist joints). Each knows "relax" and
// "hold pose". The text is the behaviour kit's rig format.
#pragma once

#include <string>

namespace demo {

constexpr int kColumnRigId = 1;
constexpr int kCharacterRigId = 2;

std::string ColumnRig();
std::string CharacterRig();
// Loads the rig into a kit of its own and makes an agent; false, with the
// kit's message in error, when the kit refuses it.
bool CheckRig(const std::string& text, int id, std::string& error);

}  // namespace demo
