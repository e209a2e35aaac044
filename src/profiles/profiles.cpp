// Profiles and local data of the viewer.
