// The host's entry. Filled in with the window shell.
int main() { return 0; }
