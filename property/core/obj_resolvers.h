// The chain of object-name resolvers: each kind of object (widgets, screens, local data blocks,
// script variables, the application) has a resolver that turns a name into an object id, put in
// place by the module that knows that kind. The property layer asks the chain for object
// references written as text; the script engine puts its own resolvers in it at start-up.
#pragma once

extern "C" {

// Resolvers of object names, asked in this order until one answers.
enum CalcResolverKind {
    CALC_RESOLVE_WIDGET,
    CALC_RESOLVE_GLOBAL_VARIABLE,
    CALC_RESOLVE_SCREEN,
    CALC_RESOLVE_LDB_SCREEN,
    CALC_RESOLVE_KSL_VARIABLE,
    CALC_RESOLVE_APPLICATION,
    CALC_RESOLVER_COUNT
};
// Answers an object id (0 or more), CALC_RESOLVE_PASS to let the next resolver try, or another
// negative code that stops the search.
#define CALC_RESOLVE_PASS (-4)
#define CALC_APPLICATION_ID 2147483647
typedef int (*CalcObjectResolver)(int id_flags, int screen_id, const char *name);

// Puts a resolver in its place (null empties it); answers the previous one.
CalcObjectResolver calc_set_resolver(int kind, CalcObjectResolver resolver);
// Asks the resolvers in order: the first answer that is not CALC_RESOLVE_PASS; PASS when none
// answers.
int calc_resolve_object(int id_flags, int screen_id, const char *name);

} // extern "C"
