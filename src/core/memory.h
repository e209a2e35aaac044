#pragma once

namespace vexto {

// Hands freed heap memory back to the system after a burst of short-lived
// allocations (the intro's decoder, a catalogue load), delayMs later so that
// whatever is still shutting down has finished. Without it the allocator keeps
// those pages and the program carries their footprint for the whole session.
void devolverMemoriaLibre(int delayMs = 0);

// Tunes the allocator for a long-running picture-heavy program: few arenas
// (decoders, the network and the renderer each run threads, and every arena
// keeps its own freed pages) and large buffers in mappings of their own.
// Call first thing in main(), before any thread starts.
void limitarArenasMemoria();

} // namespace vexto
