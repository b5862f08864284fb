// Carries the precompiled Qt headers that every target reuses.
