// SPDX-License-Identifier: GPL-3.0-or-later
// The tables, the selection of a definition and the reset of the process-wide state.
#include "core/records.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Definitions and assignments are compared byte by byte with zeroed ones, so a single leftover
// byte fails a test. The selection tests start from a destination that already holds data, to show
// that it is overwritten both when an entry is found and when it is not. The reset test first
// changes the shared Globals, then compares them with zeroed records and a newly built object.
bool isZero(const TControllerDef& d) {
    const TControllerDef zero{};
    return std::memcmp(&d, &zero, sizeof d) == 0;
}

TEST(SelectDefinition, CopiesTheWholeRecord) {
    TControllerDef table[kTableSize]{};
    table[2] = makeDef(-5, 300, {0xB0, 0x07, 0, 0xC0, 0x01}, 2, 4);
    // Eight bytes of 9 against the five in table[2]: a copy of just the used bytes would leave
    // some 9s behind.
    TControllerDef def = makeDef(1, 2, {9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_TRUE(selectDefinition(table, 3, 2, def));
    EXPECT_EQ(0, std::memcmp(&def, &table[2], sizeof def));

    // A snapshot: writing into the copy leaves the table alone.
    def.Msg[2] = 99;
    EXPECT_EQ(table[2].Msg[2], 0);
}

TEST(SelectDefinition, OutsideTheFilledEntriesGivesAnEmptyDefinition) {
    // The whole table holds real definitions, so an empty result below comes from the bounds
    // checks and not from an empty entry.
    TControllerDef table[kTableSize];
    for (TControllerDef& d : table)
        d = makeDef(0, 127, {0xB0, 0x01, 0}, 2);
    struct Case {
        const TControllerDef* table;
        int fill, index;
    };
    // In order: nothing filled, the index equal to the fill, a negative index, one far past the
    // fill, one past the table itself despite a fill of 1000, and no table at all.
    const Case cases[] = {
        {table, 0, 0},  {table, 3, 3}, {table, 3, -1}, {table, 3, 500}, {table, 1000, kTableSize},
        {nullptr, 3, 0}};
    for (const Case& c : cases) {
        TControllerDef def = makeDef(1, 2, {0x90, 1, 2});
        EXPECT_FALSE(selectDefinition(c.table, c.fill, c.index, def)) << c.fill << " " << c.index;
        EXPECT_TRUE(isZero(def)) << c.fill << " " << c.index;
    }
    // The other side of the table's bound: with the same fill of 1000, the last entry can still be
    // selected.
    TControllerDef def{};
    EXPECT_TRUE(selectDefinition(table, 1000, kTableSize - 1, def));
}

TEST(ProcessState, ResetReturnsToTheStartState) {
    Globals.Sliders[4] = makeDef(0, 127, {0xB0});
    Globals.SliderCount = 5;
    Globals.ButtonCount = 2;
    Globals.AxisX.Stop = true;
    Globals.Btn2.Def.Msg[0] = 255;
    Globals.LastX = 3;
    Globals.LastY = -3;
    Globals.JoyResolution = 1;
    Globals.JoyPeriod = 1;
    Globals.IniFileName = "/tmp/other.ini";

    resetGlobals();

    EXPECT_TRUE(isZero(Globals.Sliders[4]));
    EXPECT_EQ(Globals.SliderCount, 0);
    EXPECT_EQ(Globals.ButtonCount, 0);
    const TAssignment zero{};
    for (const TAssignment* a : {&Globals.AxisX, &Globals.AxisY, &Globals.Btn1, &Globals.Btn2})
        EXPECT_EQ(0, std::memcmp(a, &zero, sizeof zero));
    EXPECT_EQ(Globals.LastX, 0);
    EXPECT_EQ(Globals.LastY, 0);
    // The expected values come from a new object, so changing a default does not need a change
    // here.
    const KorvaneGlobals fresh;
    EXPECT_EQ(Globals.JoyResolution, fresh.JoyResolution);
    EXPECT_EQ(Globals.JoyPeriod, fresh.JoyPeriod);
    EXPECT_EQ(Globals.IniFileName, fresh.IniFileName);
}

} // namespace
