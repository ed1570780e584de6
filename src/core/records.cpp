#include "records.h"

KorvaneGlobals Globals;

void resetGlobals() {
    Globals = KorvaneGlobals{};
}

bool selectDefinition(const TControllerDef* table, int fillCount, int index, TControllerDef& def) {
    const int filled = fillCount < kTableSize ? fillCount : kTableSize;
    if (table == nullptr || index < 0 || index >= filled) {
        def = TControllerDef{};
        return false;
    }
    def = table[index];
    return true;
}
