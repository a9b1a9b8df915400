// Holds the precompiled headers that every library shares.
