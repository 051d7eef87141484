// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/pelko.h"

#include "app/hud/hud.h"
#include "app/services/buttonfactory.h"
#include "app/services/buttonmanager.h"
#include "app/services/datamanager.h"
#include "app/services/font.h"
#include "app/services/math.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/services/tweenmanager.h"

namespace app {

// The constructor needs the complete service types too, since it must be able to destroy
// unique_ptr members already built if construction throws.
Pelko::Pelko() = default;
// A service type left incomplete here would stop unique_ptr's deleter from compiling, hence the
// includes above.
Pelko::~Pelko() = default;

} // namespace app
