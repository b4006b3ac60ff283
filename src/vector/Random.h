#pragma once
// The program's random numbers: a linear congruential generator whose state
// belongs to the calling thread. A new thread starts from state 1, so every
// thread draws the same sequence until it seeds its own generator. Callers
// scale by dividing by RandomMax in floating point, never as integers.

constexpr int RandomMax = 32767;

// Next value of the calling thread's sequence, 0 to RandomMax.
int NextRandom();
// Sets the calling thread's state; other threads are not affected.
void SeedRandom(unsigned seed);

// Local time seeds: minutes * 60 + seconds, and seconds since local midnight.
unsigned LocalMinutesSecondsSeed();
unsigned LocalSecondsSinceMidnight();
