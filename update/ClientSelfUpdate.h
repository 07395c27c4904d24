#pragma once

// At start with switch "e": hands the client's file name over from the old client to this one.
void CleanUpClient();

// On the restart request: starts the downloaded client with the single argument "/e".
void StartNewClient();
