// Stands in for a layer whose folder has no sources yet, so the build stays whole.
