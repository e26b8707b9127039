// Placeholder until the headless host program lands.
int main() { return 0; }
