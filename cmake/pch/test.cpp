// Holds the precompiled headers that every test shares.
int main() { return 0; }
