// One run reads one image: Liftoff's baseline code is fast enough for that,
// and optimising the module in the background costs more CPU time than it
// saves.
require('v8').setFlagsFromString('--liftoff-only');
