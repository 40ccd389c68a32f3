// The starting state of a character's move-set signals, written by
// EventComp::ResetEvents: in-signals with their value and mode, then
// out-signals of the main layer. Signals not listed keep what they hold.
#include "game/components/EventComp.h"

#include "game/locomotion/MoveSetComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"

#include <cstdint>

namespace Morvek {

namespace {

// In-signals set to 1 with mode 0 (held)
const uint16_t kInHeldOn[] = {
    9, 412, 610, 613, 614, 615, 616, 617, 638, 639,
};
// In-signals cleared with mode 2 (held until the next state transition when later set)
const uint16_t kInHeldTillTransition[] = {
    7, 8, 30, 32, 59, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86, 87, 96, 97, 98, 99, 103, 105, 108, 109, 123, 150, 201,
    209, 210, 215, 263, 271, 336, 517, 618, 626, 631, 634, 635,
};
// In-signals cleared with mode 1 (one-frame pulses when later set)
const uint16_t kInPulse[] = {
    17, 19, 20, 21, 23, 24, 26, 27, 28, 29, 31, 33, 35, 36, 38, 39, 43, 56, 57, 58, 60, 61, 62, 63, 64, 65, 67, 68,
    70, 71, 73, 89, 90, 92, 93, 94, 95, 110, 111, 112, 113, 125, 129, 130, 136, 147, 149, 192, 194, 195, 200, 207,
    208, 213, 214, 216, 218, 219, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 236, 237, 238,
    239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 258, 259, 260, 267, 269, 333, 518,
    519, 520, 521, 522, 523, 524, 525, 526, 528, 529, 530, 532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 611,
    622, 623, 624, 632, 637, 642,
};
// In-signals cleared with mode 0 (held when later set)
const uint16_t kInHeldOff[] = {
    1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 18, 22, 25, 34, 37, 40, 41, 42, 44, 45, 46, 47, 48, 49, 50, 51, 52,
    53, 54, 55, 66, 69, 72, 74, 75, 85, 88, 91, 100, 101, 102, 104, 106, 107, 114, 115, 116, 117, 118, 119, 120, 121,
    122, 124, 127, 128, 132, 133, 134, 135, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 148, 151, 152, 153, 154,
    155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177,
    178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 193, 196, 197, 198, 199, 202, 203, 204, 205,
    206, 211, 212, 217, 220, 235, 255, 256, 257, 261, 262, 264, 265, 266, 268, 270, 272, 273, 274, 275, 276, 277, 278,
    279, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302,
    303, 304, 305, 306, 307, 308, 309, 310, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327,
    328, 329, 330, 331, 332, 334, 335, 407, 531, 543, 545, 546, 547, 548, 549, 550, 551, 552, 553, 554, 555, 556, 557,
    558, 559, 560, 561, 562, 563, 564, 566, 567, 568, 569, 570, 571, 579, 586, 608, 625, 627, 640, 641,
};
// Out-signals set to 1
const uint16_t kOutOn[] = {
    9, 10, 12,
};
// Out-signals cleared
const uint16_t kOutOff[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
    34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
    62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89,
    90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 143, 144, 145,
    148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 162, 163, 164, 165, 166, 167, 168, 169, 170, 175,
    176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188,
};

} // namespace

void EventComp::ResetEvents()
{
    struct InRows {
        const uint16_t* ids;
        size_t count;
        bool value;
        int mode;
    } const inRows[] = {
        {kInHeldOn, std::size(kInHeldOn), true, kHeld},
        {kInHeldTillTransition, std::size(kInHeldTillTransition), false, kUntilTransition},
        {kInPulse, std::size(kInPulse), false, kOneFrame},
        {kInHeldOff, std::size(kInHeldOff), false, kHeld},
    };
    // The table also clears window signals; their bits follow their counts,
    // which a reset keeps, so they are left as they are.
    for (const InRows& rows : inRows)
        for (size_t i = 0; i < rows.count; ++i)
            if (rows.ids[i] < kFirstCounted || rows.ids[i] > kLastCounted)
                SetEvent(rows.ids[i], rows.value, rows.mode);
    // The table clears the combos' can-do signals, which only the player's
    // progression record sets: a player's reset (an AI's counter resets its
    // striker's events) takes them back from the record's locks, or every
    // combo would stay refused until the next change of rank.
    if (PlayerDravn* player = GetPlayerDravn(owner); player && player->Persistance())
        player->Persistance()->ApplyComboLocks();
    MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer);
    if (!main)
        return;
    for (const uint16_t id : kOutOn)
        WriteSignal(main->outSignals, id, true);
    for (const uint16_t id : kOutOff)
        WriteSignal(main->outSignals, id, false);
}

} // namespace Morvek
