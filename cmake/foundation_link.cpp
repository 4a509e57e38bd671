// Linked with the foundation libraries alone (see tests/CMakeLists.txt): the
// link itself is the check that the foundation needs nothing above it.
int main()
{
    return 0;
}
