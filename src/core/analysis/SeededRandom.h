#pragma once
// The random generator of the analyses (Monte Carlo of deals): xoshiro256** seeded through
// SplitMix64, with its own unbiased draw of a whole number below a bound. Everything is integer
// arithmetic on 64-bit words, so one seed gives the same sequence on every machine, compiler and
// standard library (the distributions of <random> are not specified bit for bit and differ between
// library implementations, so none of them is used).

#include <cstdint>

namespace kestrelon::core {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed);

    // The next 64 random bits.
    std::uint64_t next();
    // A whole number in 0 .. bound - 1, every value equally likely (rejection of the biased tail);
    // 0 when bound is 0.
    std::uint64_t below(std::uint64_t bound);

private:
    std::uint64_t m_state[4];
};

} // namespace kestrelon::core
