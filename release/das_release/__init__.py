"""das's release tool: everything that turns the builds CMake made into a release, and the table
of builds into what reads it. `release/das-release --help` lists what it does."""
